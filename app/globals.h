#pragma once
// The app's global state: screen geometry, flags, the game number and the
// two saved tables. Everything runs on the one event thread, so nothing here
// is locked.
#include <nlohmann/json.hpp>

namespace cm {

struct Globals {
  // Geometry, in content units. The content area is 960 x 720, letterboxed
  // and centred; the visible area may extend beyond it on either axis.
  // Float, the type of the display's coordinates.
  float ANCHO = 960;    // content width
  float ALTO = 720;     // content height
  float ANCHOt = 960;   // visible width
  float ALTOt = 720;    // visible height
  float LEFT = 0;       // x of the visible left edge (0 or negative)
  float RIGHT = 960;    // x of the visible right edge
  float TOP = 0;        // y of the visible top edge (0 or negative)
  float BOTTOM = 720;   // y of the visible bottom edge

  bool MainMenu = false;         // the main menu is on screen
  bool SoundOn = true;           // sound effects on (mirrors TablaSettings)
  bool MusicOn = true;           // music on (mirrors TablaSettings)
  bool VoiceOn = true;           // the voice speaks (mirrors TablaSettings; silent while SoundOn is off)
  bool CompletaNivel = false;    // the last recorded win raised the game's stars
  bool DesbloqueoNivel = false;  // the last recorded win may open game lastlevelOpen
  bool muestraIntro = true;      // the main menu's long opening is still to come
  bool downPress = false;        // a back-key press has been seen

  int nivel = 1;          // difficulty: 1 easy, 2 medium, 3 hard
  int lastlevelOpen = 4;  // highest open game
  int nJuego = 1;         // game chosen in the main menu (1..12)
  int nTotJuegos = 12;    // games in the main menu

  nlohmann::json TablaSettings;  // saved settings: SoundOn, MusicOn, nivel
  nlohmann::json TablaLEADER;    // saved progress: ESCENAS, LEVELS
};

// The single instance.
Globals& G();

// Back to the start values (geometry of a 4:3 screen, empty tables).
void resetGlobals();

// Sets the eight geometry globals for a screen of the given pixel size and
// logs each as "NAME=value", in the order ANCHO, ALTO, ANCHOt, ALTOt, LEFT,
// RIGHT, TOP, BOTTOM (unless logged is false). A non-positive size counts as 4:3.
void computeGeometry(int screenW, int screenH, bool logged = true);

// The frame of the band games, laid out for at most 1280 visible units: on a
// wider screen the visible area is the one between the side bands, so LEFT
// is held at -160 and RIGHT, ANCHO - LEFT, at 1120 (ANCHOt stays the
// screen's: what lies under the bands is still drawn).
void holdToBands();
// The visible edges of the whole screen again: LEFT = (ANCHO - ANCHOt) / 2,
// RIGHT = ANCHO - LEFT.
void releaseBands();

// The globals above as one object, with TablaLEADER but without the
// settings table (its values are mirrored in SoundOn, MusicOn, nivel).
nlohmann::json globalsToJson();

}  // namespace cm
