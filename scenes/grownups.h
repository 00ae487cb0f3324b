#pragma once
// The grown-ups' page: what a child has practised, from the progress table
// and the progress journal, reached from the options overlay through the
// parental gate. Per game: its picture with its stars, turns won, the share of
// right answers and the minutes played per day over the last seven days, and
// the sums that were hardest. A reset, behind a second question, clears the
// stars, the locks, the journal and the 2048 best score and keeps the settings.
// One child at a time: the children's pictures at the top choose whose page it
// is (that child then plays); a tap on the chosen one's picture gives it the
// next free animal; `addProfile` adds a child (up to four), and a child can be
// removed, behind a question. Per child: "grows with the child" (each game's
// level, shown on its card, follows the child's answers) and the kinds of sum
// given (at least one stays on).
#include <memory>
#include <string>

#include "engine/display/shapes.h"
#include "engine/scene/scene.h"

namespace cm {

// The page's words in the language index `lang` (1..7, the options' order).
enum class GrownUpsText {
  Title, Won, Right, Minutes, Hardest, LastWeek, Total, Reset, Question, Yes, No, Button,
  Grows, Sums, Remove, RemoveQuestion, RemoveYes, Easy, Medium, Hard, Count
};
const std::string& grownUpsText(int lang, GrownUpsText which);

// A kind of sum from the journal ("subtraction 21-30") as the page shows it:
// its sign and its range ("− 21-30").
std::string hardestLabel(const std::string& kindKey);

// Clears the stars and locks back to a fresh install, empties the journal and
// clears the 2048 best score; the settings stay as they are. The menu below
// shows the fresh stars and locks at once.
void resetProgress();

class GrownUpsScene : public eng::Scene {
 public:
  static constexpr const char* kName = "grownups";
  void create(eng::Group& view) override;
  void hide(eng::Phase phase) override;

 private:
  void buildCards();
  void buildChooser();
  // A question over the page: `yes` runs when it is answered so.
  void ask(GrownUpsText question, GrownUpsText yesLabel, const char* prefix, void (GrownUpsScene::*yes)());
  void askReset();
  void askRemove();
  void removeChild();
  void resetChild();
  void refresh();
  void close();
  eng::Group* view_ = nullptr;
  eng::GroupPtr cards_, chooser_, confirm_, removeButton_;
  int lang_ = 2;
};

}  // namespace cm
