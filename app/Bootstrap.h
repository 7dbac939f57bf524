#pragma once
// The first-run set-up: on a start without the configuration file, connect with the
// built-in defaults, create the system's database and its contact table when they are
// missing, and write the configuration file with the settings used once they worked.

#include <string>

#include "core/Value.h"

namespace velmor {

// Works on the shared data source AppData "oDS". An argument that is NIL takes the
// default (host, user, password and database from the build's first-run settings, error
// display true); an empty text is kept as it is. Answers false only when the creation of
// the database or of the table was refused: then the reason has been shown, the
// connection is left open and no configuration file is written. Otherwise oDS is left
// configured and disconnected, and the file is written only when the server accepted the
// login and the database and the contact table exist: after a failed connection (shown
// by the data source) nothing is written, and the next start is a first run again.
bool VERIFICABANCO(const Value& cServer = Value(), const Value& cUser = Value(),
                   const Value& cPassword = Value(), const Value& cDatabase = Value(),
                   const Value& lDisplayErrors = Value(), const std::string& cIni = {});

// Makes VERIFICABANCO, with its defaults, the first-run step of start-up.
void InstallBootstrap();

}  // namespace velmor
