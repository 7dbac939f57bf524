#pragma once
// The first-run set-up: on a start without the configuration file, connect with the
// built-in defaults, create the system's database and its contact table when they are
// missing, and write the configuration file with the settings used.

#include <string>

#include "core/Value.h"

namespace velmor {

// Works on the shared data source AppData "oDS". An argument that is NIL takes the
// default (host, user, password and database from the build's first-run settings, error
// display true); an empty text is kept as it is. Answers false only when the creation of
// the database or of the table was refused: then the reason has been shown, the
// connection is left open and no configuration file is written. Otherwise the file is
// written (also when no connection could be made) and oDS is left configured and
// disconnected.
bool VERIFICABANCO(const Value& cServer = Value(), const Value& cUser = Value(),
                   const Value& cPassword = Value(), const Value& cDatabase = Value(),
                   const Value& lDisplayErrors = Value(), const std::string& cIni = {});

// Makes VERIFICABANCO, with its defaults, the first-run step of start-up.
void InstallBootstrap();

}  // namespace velmor
