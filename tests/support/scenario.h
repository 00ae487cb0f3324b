#pragma once
// The prelude of the scenario tests: the app under the driver, the scripted
// visit to a game, the readers of dumps and sound logs, and their names in
// scope, so a test file starts with what it checks.
#include <nlohmann/json.hpp>

#include "tests/support/app_runner.h"
#include "tests/support/game_session.h"

using nlohmann::json;

using cmtest::AppOptions;
using cmtest::AppRun;
using cmtest::runApp;

using cmtest::centreOf;
using cmtest::countContaining;
using cmtest::countIn;
using cmtest::countStartingWith;
using cmtest::firstNamed;
using cmtest::gameView;
using cmtest::heightOf;
using cmtest::nodesNamed;
using cmtest::widthOf;

using cmtest::at;
using cmtest::dragLines;
using cmtest::kEnterMs;
using cmtest::kMenuReadyMs;
using cmtest::menuTap;
using cmtest::tapAt;
using cmtest::tapOn;
using cmtest::wait;
