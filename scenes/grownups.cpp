/*
 * Builds the overlay where an adult sees the figures of one child, switches, adds, resets or
 * removes children, and sets how the sums behave. create lays down the fixed parts once, then
 * refresh adds the two changing ones, the children's row and the game cards, which are thrown away
 * and rebuilt after a change rather than updated in place. A tap first changes the stored profile
 * or progress, then tells the menu if that is the current scene, and redraws last. Reset and
 * removal pass through ask, whose box lives in confirm_; while that is set, the children's row
 * ignores taps. view_ is valid from create until hide begins, and the building methods depend on
 * it.
 */
#include "scenes/grownups.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/game_table.h"
#include "app/globals.h"
#include "app/journal.h"
#include "app/profiles.h"
#include "app/saved.h"
#include "app/shell.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/platform/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/switch.h"
#include "scenes/intro.h"
#include "scenes/options.h"
#include "scenes/profile_picture.h"

namespace cm {

namespace {

using T = GrownUpsText;
// Count has to stay the last enumerator, as its value is the row length. Each language row follows
// the order of the enum by position alone: a row that is too short still compiles and leaves empty
// strings at its end, and a swapped pair shows the wrong words.
constexpr size_t kTexts = static_cast<size_t>(T::Count);

// In the options' language order: es, en, fr, it, pt, ru, de.
const std::array<std::array<std::string, kTexts>, 7> kWords = {{
    {"PARA LOS PADRES", "Turnos ganados", "Respuestas correctas", "Minutos al día", "Lo más difícil", "7 días",
     "total", "Borrar progreso", "¿Borrar las estrellas y los candados, el diario\ny el récord de 2048?\nLos ajustes se mantienen.", "Sí, borrar",
     "No", "PADRES", "Crece con el niño", "Operaciones", "Quitar este niño", "¿Quitar a este niño con sus estrellas,\nsu diario y su récord de 2048?\nSe guarda una copia hasta la próxima vez.", "Sí, quitar", "fácil", "media", "difícil"},
    {"FOR GROWN-UPS", "Turns won", "Right answers", "Minutes a day", "Hardest sums", "7 days", "total",
     "Reset progress", "Clear the stars and locks, the journal\nand the 2048 best score?\nThe settings stay.", "Yes, clear", "No", "PARENTS", "Grows with the child", "Sums", "Remove this child", "Remove this child with their stars,\njournal and 2048 best score?\nA copy is kept until the next removal.", "Yes, remove", "easy", "medium", "hard"},
    {"POUR LES PARENTS", "Manches gagnées", "Bonnes réponses", "Minutes par jour", "Le plus dur", "7 jours", "total",
     "Effacer la progression", "Effacer les étoiles et les cadenas, le journal\net le record du 2048 ?\nLes réglages restent.", "Oui, effacer",
     "Non", "PARENTS", "Grandit avec l'enfant", "Opérations", "Retirer cet enfant", "Retirer cet enfant avec ses étoiles,\nson journal et son record du 2048 ?\nUne copie est gardée jusqu'au prochain retrait.", "Oui, retirer", "facile", "moyen", "difficile"},
    {"PER I GENITORI", "Turni vinti", "Risposte giuste", "Minuti al giorno", "Più difficile", "7 giorni", "totale",
     "Azzera i progressi", "Cancellare stelle e lucchetti, il diario\ne il record del 2048?\nLe impostazioni restano.", "Sì, cancella", "No",
     "GENITORI", "Cresce con il bambino", "Operazioni", "Rimuovi questo bambino", "Rimuovere questo bambino con le stelle,\nil diario e il record del 2048?\nUna copia resta fino alla prossima rimozione.", "Sì, rimuovi", "facile", "medio", "difficile"},
    {"PARA OS PAIS", "Rodadas ganhas", "Respostas certas", "Minutos por dia", "Mais difícil", "7 dias", "total",
     "Apagar progresso", "Apagar as estrelas e os cadeados, o diário\ne o recorde do 2048?\nAs definições ficam.", "Sim, apagar", "Não", "PAIS", "Cresce com a criança", "Operações", "Remover esta criança", "Remover esta criança com as estrelas,\no diário e o recorde do 2048?\nUma cópia fica guardada até à próxima remoção.", "Sim, remover", "fácil", "médio", "difícil"},
    {"ДЛЯ РОДИТЕЛЕЙ", "Пройдено раундов", "Правильные ответы", "Минут в день", "Сложнее всего", "7 дней", "всего",
     "Сбросить прогресс", "Стереть звёзды и замки, дневник\nи рекорд в 2048?\nНастройки сохранятся.", "Да, стереть", "Нет", "РОДИТЕЛЯМ", "Растёт вместе с ребёнком", "Действия", "Удалить ребёнка", "Удалить ребёнка вместе со звёздами,\nдневником и рекордом в 2048?\nКопия хранится до следующего удаления.", "Да, удалить", "легко", "средне", "трудно"},
    {"FÜR ELTERN", "Gewonnene Runden", "Richtige Antworten", "Minuten pro Tag", "Am schwersten", "7 Tage", "gesamt",
     "Fortschritt löschen", "Sterne und Schlösser, das Tagebuch\nund den 2048-Rekord löschen?\nDie Einstellungen bleiben.", "Ja, löschen", "Nein",
     "ELTERN", "Wächst mit dem Kind", "Rechenarten", "Kind entfernen", "Dieses Kind mit seinen Sternen, dem Tagebuch\nund dem 2048-Rekord entfernen?\nEine Kopie bleibt bis zum nächsten Entfernen.", "Ja, entfernen", "einfach", "mittel", "schwer"},
}};

// Layout: the children's row at the top, then twelve cards, four across and
// three down, inside the panel (drawn at kCardScale).
constexpr float kCardW = 204, kCardH = 146, kCardScale = 0.8f;
// Steps between card centres, in unscaled view units. A card is drawn 204 * 0.8 = 163.2 wide and
// 146 * 0.8 = 116.8 high, so the gaps are about 21 across and 5 down. The third row is centred at
// 238 + 2 * 122 = 482 and ends near 540, above the legend at 576.
constexpr float kCardDx = 184, kCardTop = 238, kCardDy = 122;
constexpr float kChooserY = 130, kPicture = 72, kPictureStep = 86;
constexpr float kLegendY = 576, kButtonsY = 646;
constexpr float kPanelW = 900;
constexpr double kFadeMs = 200;

const eng::Color kInk = eng::Color::rgb(0x1b3a57);
const eng::Color kSoftInk = eng::Color::rgb(0x4a6680);
const eng::Color kGood = eng::Color::rgb(0x4e9e3a);
const eng::Color kHard = eng::Color::rgb(0xb5532e);
const eng::Color kBar = eng::Color::rgb(0x3fb6e8);

// A maxW of 0 means no limit. Otherwise text that is too wide is squeezed sideways only, keeping
// its height: 300 wide with a limit of 240 gets an xScale of 0.8. The node is returned so that the
// caller can still change its anchor.
std::shared_ptr<eng::Text> text(eng::Group& parent, const std::string& s, float x, float y, float size,
                                eng::Color colour, const std::string& name, float maxW = 0) {
  auto t = eng::Text::create(s, x, y, "bradbunr", size);
  t->color = colour;
  t->name = name;
  if (maxW > 0 && t->width() > maxW) t->xScale = maxW / t->width();
  parent.insert(t);
  return t;
}

// With no answers yet there is no share to work out, so a dash stands in and the division by zero
// is avoided. Otherwise the share is rounded to the nearest whole: 2 right and 1 wrong give 67%.
std::string percent(std::int64_t right, std::int64_t wrong) {
  if (right + wrong <= 0) return "–";
  const double share = static_cast<double>(right) / static_cast<double>(right + wrong);
  return std::to_string(std::lround(100.0 * share)) + "%";
}

// The scale sits on the image inside and the position on the group, so a caller can shift the
// icon, as the legend does, without touching its size.
eng::GroupPtr starIcon(float x, float y, float scale) {
  auto g = eng::Group::create();
  auto star = eng::Image::create("images/badgestar.png");
  star->setScale(scale);
  g->insert(star);
  g->setPos(x, y);
  return g;
}

// Seven small bars, oldest day first, scaled to the largest (at least 10 minutes).
void barChart(eng::Group& parent, float left, float bottom, const std::vector<double>& minutes, float maxH) {
  // The list must hold at least one value, since the largest is read without a check. The floor of
  // 10 keeps a quiet week from looking busy: with a largest day of 5 minutes and maxH 26, that bar
  // is 13 high, not 26.
  const double top = std::max(10.0, *std::max_element(minutes.begin(), minutes.end()));
  for (size_t i = 0; i < minutes.size(); ++i) {
    // An empty day still gets a bar 2 high, in a paler colour, so that all the days can be
    // counted. The centre is placed half a height above bottom, which makes the bars stand on one
    // line.
    const float h = std::max(2.f, static_cast<float>(minutes[i] / top) * maxH);
    auto bar = eng::RoundedRect::create(left + 4 + static_cast<float>(i) * 8, bottom - h / 2, 6, h, 2);
    bar->fill = minutes[i] > 0 ? kBar : eng::Color::rgb(0xd5e3ec);
    bar->name = "bar";
    parent.insert(bar);
  }
}

}  // namespace

// lang counts from 1 and is clamped, so 0 gives the first row, Spanish, and 9 the last, German.
// which is not checked and must be below Count. The reference points into the constant table and
// stays good while the program runs.
const std::string& grownUpsText(int lang, GrownUpsText which) {
  const size_t l = static_cast<size_t>(std::clamp(lang, 1, 7) - 1);
  return kWords[l][static_cast<size_t>(which)];
}

// Splits the key at its first space into a kind and a range: "addition 10" becomes a plus sign,
// two spaces and 10. A key without a space gives the sign alone, and an unknown kind shows as #.
std::string hardestLabel(const std::string& kindKey) {
  const size_t space = kindKey.find(' ');
  const std::string kind = kindKey.substr(0, space), range = space == std::string::npos ? "" : kindKey.substr(space + 1);
  std::string sign = "#";
  if (kind == "addition") sign = "+";
  else if (kind == "subtraction") sign = "−";
  else if (kind == "product") sign = "×";
  else if (kind == "parity") sign = "÷2";
  return range.empty() ? sign : sign + "  " + range;
}

// Puts the stored progress back to its defaults for the current child. The table is replaced
// before saveProgress so that the defaults are what gets saved. The pace is not touched here;
// resetChild clears it separately.
void resetProgress() {
  Globals& g = G();
  g.TablaLEADER = defaultProgress();
  g.CompletaNivel = g.DesbloqueoNivel = false;
  saveProgress();
  clearJournal();
  resetGameTables();
  eng::log("progress reset by a grown-up");
  // The open games as on a fresh install; the menu below shows them at once.
  if (auto* menu = dynamic_cast<IntroScene*>(eng::engine().scenes().current())) menu->showProgress();
  else g.lastlevelOpen = computeLastLevelOpen();
}

// view_ and lang_ are set first because everything built below, refresh included, reads them. The
// language is read once here, so later rebuilds use the same one as the fixed texts.
void GrownUpsScene::create(eng::Group& view) {
  veilsBelow = true;
  view_ = &view;
  confirm_.reset();
  lang_ = deviceLanguageIndex();
  const Globals& g = G();
  const float cx = g.ANCHO / 2;

  // The veil is 40 larger than the visible area, 20 beyond each edge. Its handler takes the touch
  // and does nothing with it, so a tap beside the panel neither closes the overlay nor reaches the
  // menu.
  auto veil = eng::Rect::create(cx, g.ALTO / 2, g.ANCHOt + 40, g.ALTOt + 40);
  veil->fill = eng::Color{1, 1, 1, 0.92f};
  veil->name = "veil";
  veil->freezesBelow = true;
  veil->onTouch = [](const eng::TouchEvent&) { return true; };
  view.insert(veil);
  auto panel = eng::RoundedRect::create(cx, g.ALTO / 2, kPanelW, 690, 40);
  panel->fill = eng::Color::rgb(0xe8f7ff);
  panel->stroke = eng::Color::rgb(0x8fd3ff);
  panel->strokeWidth = 8;
  panel->name = "panel";
  view.insert(panel);

  auto title = text(view, grownUpsText(lang_, T::Title), cx, 58, 46, kInk, "title", 640);
  title->embossed = true;
  auto back = eng::ImageButton::create({.defaultFile = "backx.png",
                                        .overFile = "backx.png",
                                        .onRelease = [this](const std::string&) { close(); }});
  back->setPos(cx + kPanelW / 2 - 52, 58);
  back->name = "buttonBack";
  view.insert(back);

  // The legend: what each figure of a card means, one item after another,
  // centred, squeezed as a whole if a language's words run long.
  auto legend = eng::Group::create();
  legend->name = "legend";
  view.insert(legend);
  // The x where the next legend item starts. An item takes its icon, a gap of 6, its words and a
  // gap of 22: a 20 wide icon with words 100 wide moves it on by 148.
  float at = 0;
  auto item = [&](eng::NodePtr icon, float iconW, const std::string& words, const std::string& name) {
    icon->x += at + iconW / 2;
    legend->insert(icon);
    auto t = text(*legend, words, at + iconW + 6, 0, 17, kSoftInk, name);
    t->anchorX = 0;
    at += iconW + 6 + t->width() + 22;
  };
  item(starIcon(0, 0, 0.32f), 20,
       grownUpsText(lang_, T::Won) + " (" + grownUpsText(lang_, T::LastWeek) + " · " + grownUpsText(lang_, T::Total) + ")",
       "legendWon");
  auto dot = eng::Circle::create(0, 0, 8);
  dot->fill = kGood;
  item(dot, 16, grownUpsText(lang_, T::Right), "legendRight");
  auto bars = eng::Group::create();
  // Fixed sample values, there only to show what the bars look like. Starting at -30 roughly
  // centres the chart on its group, as item expects of an icon 60 wide.
  barChart(*bars, -30, 10, {2, 4, 3, 6, 5, 8, 7}, 20);
  item(bars, 60, grownUpsText(lang_, T::Minutes), "legendMinutes");
  auto mark = eng::Text::create("!", 0, 0, "bradbunr", 20);
  mark->color = kHard;
  item(mark, 8, grownUpsText(lang_, T::Hardest), "legendHardest");
  // The gap after the last item is taken off before centring. The panel leaves 840 of room, so a
  // legend 1000 wide gets an xScale of 0.84 and starts 420 left of the centre; the position has to
  // use the scaled width.
  const float total = at - 22, room = kPanelW - 60;
  legend->xScale = total > room ? room / total : 1.f;
  legend->setPos(cx - total * legend->xScale / 2, kLegendY);

  auto reset = eng::ImageButton::create({.defaultFile = "button2.png",
                                         .overFile = "button2p.png",
                                         .label = grownUpsText(lang_, T::Reset),
                                         .font = "bradbunr",
                                         .fontSize = 26,
                                         .labelFit = 0.86f,
                                         .onRelease = [this](const std::string&) { askReset(); }});
  reset->setPos(cx - 170, kButtonsY);
  reset->setScale(0.8f);
  reset->name = "resetButton";
  view.insert(reset);
  // Kept in a member, unlike the reset button, because refresh shows or hides it as the number of
  // children changes.
  removeButton_ = eng::ImageButton::create({.defaultFile = "button3.png",
                                            .overFile = "button3p.png",
                                            .label = grownUpsText(lang_, T::Remove),
                                            .font = "bradbunr",
                                            .fontSize = 26,
                                            .labelFit = 0.86f,
                                            .onRelease = [this](const std::string&) { askRemove(); }});
  removeButton_->setPos(cx + 170, kButtonsY);
  removeButton_->setScale(0.8f);
  removeButton_->name = "removeProfile";
  view.insert(removeButton_);
  // Comes last because the row and the cards are inserted by index among the nodes already in the
  // view.
  refresh();
}

// Needed whenever the current child or the list of children changes. Smaller changes rebuild one
// half: a kind of sum redraws the row, the growing switch and a reset redraw the cards.
void GrownUpsScene::refresh() {
  buildChooser();
  buildCards();
  // The last child is never removed.
  if (removeButton_) removeButton_->isVisible = profiles().size() > 1;
}

void GrownUpsScene::buildChooser() {
  if (chooser_) chooser_->removeSelf();
  chooser_ = eng::Group::create();
  chooser_->name = "chooser";
  // The index puts the row above the veil and the panel but below the buttons and an open
  // question. It counts on create inserting the veil and the panel first, so a new node added
  // before them calls for a new index here and in buildCards.
  view_->insertAt(std::min<size_t>(3, view_->numChildren()), chooser_);
  // The first picture is centred at cx - 386. With a step of 86 the fifth place is centred at cx -
  // 42 and ends near cx - 6, just short of the labels at cx + 14; a sixth would run into them.
  const float cx = G().ANCHO / 2, left = cx - kPanelW / 2 + 64;
  const auto& list = profiles();
  const Profile& now = currentProfile();
  auto click = [] {
    if (G().SoundOn) eng::audio().play(shell().soundButton);
  };
  // The children: a tap on another child shows (and plays as) that child; a
  // tap on the child shown gives it the next free animal.
  for (size_t i = 0; i < list.size(); ++i) {
    // The handler keeps the id by value and asks for the current child again at the tap, so it
    // does not lean on references taken while the row was built.
    const int id = list[i].id;
    auto pic = profilePicture(list[i], kPicture, id == now.id);
    pic->name = "profile" + std::to_string(i + 1);
    pic->setPos(left + kPictureStep * static_cast<float>(i), kChooserY);
    if (id != now.id) pic->setScale(0.86f);
    pic->touchMin = eng::kFingerTouch;
    // A touch acts once, at its start. Later phases, and taps while a question is open, are taken
    // without effect, so the child cannot change between the question and its answer.
    pic->onTouch = [this, id, click](const eng::TouchEvent& e) {
      if (e.phase != eng::TouchPhase::Began || confirm_) return true;
      click();
      if (id == currentProfile().id) nextPicture(id);
      else switchProfile(id);
      // The cast gives null when the current scene is not the menu, and then only the overlay
      // redraws. refresh comes last because it takes away the very picture whose handler is
      // running.
      if (auto* menu = dynamic_cast<IntroScene*>(eng::engine().scenes().current())) menu->showProfile();
      refresh();
      return true;
    };
    chooser_->insert(pic);
  }
  // The plus takes the place after the last child and is left out once the list is full.
  if (list.size() < static_cast<size_t>(kMaxProfiles)) {
    auto add = eng::Group::create();
    add->name = "addProfile";
    add->setPos(left + kPictureStep * static_cast<float>(list.size()), kChooserY);
    auto ring = eng::Circle::create(0, 0, kPicture * 0.43f);
    ring->fill = eng::Color{1, 1, 1, 0.9f};
    ring->stroke = kBar;
    ring->strokeWidth = 4;
    add->insert(ring);
    auto plus = eng::Text::create("+", 0, -2, "fredoka", 46);
    plus->color = kBar;
    add->insert(plus);
    add->touchMin = eng::kFingerTouch;
    add->onTouch = [this, click](const eng::TouchEvent& e) {
      if (e.phase != eng::TouchPhase::Began || confirm_) return true;
      click();
      // The menu is told only if a child was really added; the row and the cards are redrawn
      // either way.
      if (addProfile())
        if (auto* menu = dynamic_cast<IntroScene*>(eng::engine().scenes().current())) menu->showProfile();
      refresh();
      return true;
    };
    chooser_->insert(add);
  }

  // This child's settings: "grows with the child" and the kinds of sum.
  const float right = cx + 362, labelX = cx + 14;
  text(*chooser_, grownUpsText(lang_, T::Grows), labelX, kChooserY - 24, 24, kInk, "growsLabel", 236)->anchorX = 0;
  auto grows = eng::OnOffSwitch::create({.id = "growsSwitch",
                                         .initialOn = now.grows,
                                         .onPress = [this](const eng::SwitchEvent& e) {
                                           // The setting is stored before the cards are rebuilt,
                                           // because buildCards reads it from the current profile
                                           // to decide on the level pills.
                                           setGrows(e.isOn);
                                           buildCards();
                                         }});
  grows->name = "growsSwitch";
  grows->setPos(right - 32, kChooserY - 24);
  grows->setScale(1.1f);
  chooser_->insert(grows);
  // The limit of 170 ends the label at cx + 184 at most, just before the leftmost disc, which is
  // centred at cx + 210 with a radius of 22.
  text(*chooser_, grownUpsText(lang_, T::Sums), labelX, kChooserY + 24, 24, kInk, "sumsLabel", 170)->anchorX = 0;
  struct Kind {
    SumKind kind;
    const char* sign;
    const char* name;
  };
  const Kind kinds[] = {{SumKind::Addition, "+", "kindAddition"},
                        {SumKind::Subtraction, "−", "kindSubtraction"},
                        {SumKind::Product, "×", "kindProduct"}};
  for (size_t i = 0; i < 3; ++i) {
    const Kind k = kinds[i];
    const bool on = kindAllowed(k.kind);
    auto toggle = eng::Group::create();
    toggle->name = k.name;
    // Placed from the right: the last kind sits under the switch at cx + 330, the others 60 and
    // 120 to its left.
    toggle->setPos(right - 32 - 60 * static_cast<float>(2 - i), kChooserY + 24);
    auto disc = eng::Circle::create(0, 0, 22);
    disc->fill = on ? kBar : eng::Color::rgb(0xeef3f6);
    disc->stroke = on ? eng::Color::rgb(0x2a8fc0) : eng::Color::rgb(0xb9c8d3);
    disc->strokeWidth = 3;
    disc->name = on ? "on" : "off";
    toggle->insert(disc);
    auto sign = eng::Text::create(k.sign, 0, -1, "fredoka", 34);
    sign->color = on ? eng::Color{1, 1, 1, 1} : eng::Color::rgb(0x9aabb8);
    toggle->insert(sign);
    toggle->touchMin = eng::kFingerTouch;
    // on is the state at the time of drawing, so the tap asks for its opposite. That holds because
    // each accepted change rebuilds the row with fresh values; a refused one leaves the discs as
    // they are.
    toggle->onTouch = [this, k, on, click](const eng::TouchEvent& e) {
      if (e.phase != eng::TouchPhase::Began || confirm_) return true;
      click();
      // The last kind on stays on.
      if (setKindAllowed(k.kind, !on)) buildChooser();
      return true;
    };
    chooser_->insert(toggle);
  }
}

// Reads the figures, levels and pace afresh for each game, so it must run after the change it is
// meant to show.
void GrownUpsScene::buildCards() {
  if (cards_) cards_->removeSelf();
  cards_ = eng::Group::create();
  cards_->name = "cards";
  // Under the legend and the buttons.
  view_->insertAt(std::min<size_t>(3, view_->numChildren()), cards_);
  const float cx = G().ANCHO / 2;
  for (const GameRow& row : gameTable()) {
    // Game numbers start at 1. Game 6 gives i = 5, the second column of the second row: x = cx -
    // 92 and y = 360.
    const int i = row.number - 1;
    const float x = cx + kCardDx * (static_cast<float>(i % 4) - 1.5f);
    const float y = kCardTop + kCardDy * static_cast<float>(i / 4);
    auto card = eng::Group::create();
    card->name = "card" + std::to_string(row.number);
    card->setPos(x, y);
    // The scale is on the group, so the positions and sizes inside a card are in its own 204 by
    // 146 units, measured from its centre.
    card->setScale(kCardScale);
    cards_->insert(card);
    auto bg = eng::RoundedRect::create(0, 0, kCardW, kCardH, 18);
    bg->fill = eng::Color{1, 1, 1, 0.95f};
    bg->stroke = eng::Color::rgb(0xb9e2f7);
    bg->strokeWidth = 3;
    card->insert(bg);

    // The game's picture as the menu shows it: locked, or with its stars.
    const int level = levelEntry(row.number);
    const float px = -kCardW / 2 + 44, py = -18;
    // A negative level means locked and shows the lock picture. 0 is open without stars, and from
    // 1 up a star image is laid over the picture, with 3 as the highest.
    auto pic = eng::Image::create(level < 0 ? "levels/lock" + std::to_string(row.number) + ".png"
                                            : gamePicture(row.number));
    pic->setScale(0.55f);
    pic->setPos(px, py);
    pic->name = "picture";
    card->insert(pic);
    if (level > 0) {
      auto stars = eng::Image::create("levels/star" + std::to_string(std::min(level, 3)) + ".png");
      stars->setScale(0.55f);
      stars->setPos(px, py);
      stars->name = "stars";
      card->insert(stars);
    }

    const GameFigures f = figuresFor(row.number);
    const float fx = 8;  // left edge of the figures column
    card->insert(starIcon(fx + 8, -48, 0.26f));
    // The last seven days come first and the total second, in the order the legend gives; the
    // percentages below follow the same order.
    text(*card, std::to_string(f.won7) + " · " + std::to_string(f.wonAll), fx + 20, -48, 20, kInk, "won", 70)->anchorX = 0;
    auto dot = eng::Circle::create(fx + 8, -18, 7);
    dot->fill = kGood;
    card->insert(dot);
    text(*card, percent(f.right7, f.wrong7) + " · " + percent(f.rightAll, f.wrongAll), fx + 20, -18, 20, kInk, "right",
         72)->anchorX = 0;
    barChart(*card, fx + 2, 24, f.minutes7, 26);
    char mins[32];
    double week = 0;
    for (double m : f.minutes7) week += m;
    // The figure beside the bars is the sum of the week, rounded only after adding: seven days of
    // 0.4 minutes show 3', where rounding each day would show 0'.
    std::snprintf(mins, sizeof mins, "%.0f'", week);
    text(*card, mins, kCardW / 2 - 8, 14, 16, kSoftInk, "minutes")->anchorX = 1;
    const std::string hard = f.hardest.empty() ? "" : "!  " + hardestLabel(f.hardest.front());
    // When the games grow with the child, each card says the level its game is at.
    const bool grows = currentProfile().grows && row.number <= kPaceGames;
    if (grows) {
      // The clamp keeps the word and the colour within the three levels: a pace of 0 reads as
      // easy, 5 as hard.
      const int lv = std::clamp(paceLevel(row.number), 1, 3);
      const T word = lv == 1 ? T::Easy : lv == 2 ? T::Medium : T::Hard;
      auto pill = eng::RoundedRect::create(px, 52, 80, 24, 12);
      pill->fill = lv == 1 ? eng::Color::rgb(0xdff2d6) : lv == 2 ? eng::Color::rgb(0xfff0c9) : eng::Color::rgb(0xfadcd2);
      card->insert(pill);
      text(*card, grownUpsText(lang_, word), px, 52, 17, kInk, "paceLevel", 74);
    }
    // With a pill in the lower left corner, from -98 to -18, the hardest sum moves to x = 48 and
    // may be 100 wide, from -2 to 98. Without one it is centred and may use the card's width less
    // 16. Without a hardest sum the text is empty.
    text(*card, hard, grows ? fx + 40 : 0, 52, 19, kHard, "hardest", grows ? 100 : kCardW - 16);
  }
}

// The action is handed over as a member pointer and runs only when the yes button is released.
void GrownUpsScene::askReset() { ask(T::Question, T::Yes, "reset", &GrownUpsScene::resetChild); }

// The count is checked here as well as in refresh, so the question itself never opens for an only
// child, whatever the button shows.
void GrownUpsScene::askRemove() {
  if (profiles().size() > 1) ask(T::RemoveQuestion, T::RemoveYes, "remove", &GrownUpsScene::removeChild);
}

// The pace is cleared before the cards are rebuilt, so the pills show the new levels. The
// children's row stays as it is, since neither the list nor the current child has changed.
void GrownUpsScene::resetChild() {
  resetProgress();
  clearPace();
  buildCards();
}

// Removes the child that is current at the time of the answer. Afterwards the menu and the overlay
// both redraw for whichever child currentProfile then gives.
void GrownUpsScene::removeChild() {
  removeProfile(currentProfile().id);
  if (auto* menu = dynamic_cast<IntroScene*>(eng::engine().scenes().current())) menu->showProfile();
  refresh();
}

// Opens one question at a time; a second call while a box is up does nothing. The prefix names the
// nodes: "reset" gives confirmReset, resetYes and resetNo. It must not be empty, since its first
// letter is made a capital.
void GrownUpsScene::ask(GrownUpsText question, GrownUpsText yesLabel, const char* prefix,
                        void (GrownUpsScene::*yes)()) {
  if (confirm_) return;
  if (G().SoundOn) eng::audio().play(shell().soundButton);
  const Globals& g = G();
  const float cx = g.ANCHO / 2, cy = g.ALTO / 2;
  confirm_ = eng::Group::create();
  std::string title = prefix;
  title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  confirm_->name = "confirm" + title;
  view_->insert(confirm_);
  // Covers the whole screen below the box and takes the touches, so the overlay's own buttons
  // cannot be used until the question is answered.
  auto shade = eng::Rect::create(cx, cy, g.ANCHOt + 40, g.ALTOt + 40);
  shade->fill = eng::Color{0, 0, 0, 0.35f};
  shade->onTouch = [](const eng::TouchEvent&) { return true; };
  confirm_->insert(shade);
  auto box = eng::RoundedRect::create(cx, cy, 620, 300, 36);
  box->fill = eng::Color{1, 1, 1, 1};
  box->stroke = eng::Color::rgb(0xf7a531);
  box->strokeWidth = 8;
  confirm_->insert(box);
  // The question over its lines, then, softer, what stays.
  std::vector<std::string> lines;
  const std::string& q = grownUpsText(lang_, question);
  // Cuts the question at its line breaks. The text after the last break, or the whole text if
  // there is none, is the final line and ends the loop.
  for (size_t from = 0;;) {
    const size_t nl = q.find('\n', from);
    lines.push_back(q.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  float y = cy - 100;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Only a question of several lines gets the softer ending. Three lines land at cy - 100, cy -
    // 64 and cy - 24, the last one 4 lower than the even step of 36.
    const bool last = i + 1 == lines.size() && lines.size() > 1;
    if (last) y += 4;
    text(*confirm_, lines[i], cx, y, last ? 24 : 28, last ? kSoftInk : kInk,
         i == 0 ? std::string("question") : "question" + std::to_string(i + 1), 560);
    y += 36;
  }
  // Both buttons take the box away and clear confirm_, which lets the children's row answer taps
  // again. answer tells them apart: with false, nothing more happens.
  auto button = [&](const std::string& file, const std::string& pressed, T label, float x, const std::string& name,
                    bool answer) {
    auto b = eng::ImageButton::create({.defaultFile = file,
                                       .overFile = pressed,
                                       .label = grownUpsText(lang_, label),
                                       .font = "bradbunr",
                                       .fontSize = 30,
                                       .labelFit = 0.86f,
                                       .onRelease = [this, answer, yes](const std::string&) {
                                         if (G().SoundOn) eng::audio().play(shell().soundButton);
                                         if (confirm_) confirm_->removeSelf();
                                         confirm_.reset();
                                         if (answer) (this->*yes)();
                                       }});
    b->setPos(x, cy + 70);
    b->name = name;
    confirm_->insert(b);
  };
  button("button2.png", "button2p.png", yesLabel, cx - 140, std::string(prefix) + "Yes", true);
  button("button3.png", "button3p.png", T::No, cx + 140, std::string(prefix) + "No", false);
}

// Lets go of the nodes as the overlay starts to leave, not after the fade. From here on view_ is
// null, so refresh, the two builders and ask must not be called until create has run again.
void GrownUpsScene::hide(eng::Phase phase) {
  if (phase != eng::Phase::Will) return;
  cards_.reset();
  chooser_.reset();
  removeButton_.reset();
  confirm_.reset();
  view_ = nullptr;
}

void GrownUpsScene::close() {
  if (G().SoundOn) eng::audio().play(shell().soundButton);
  auto& m = eng::engine().scenes();
  // During the 200 ms fade a second tap can still arrive. The comparison keeps it from hiding
  // another overlay that has taken this one's place.
  if (m.overlay() == this) m.hideOverlay(eng::Effect::Fade, kFadeMs);
}

}  // namespace cm
