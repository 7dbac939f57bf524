#pragma once
// The first-run set-up: on a start without the configuration file, connect with the
// built-in defaults, create the system's database and its contact table when they are
// missing, and write the configuration file with the settings used once they worked.

#include <functional>
#include <string>

#include "core/Value.h"
#include "ui/ConnectionDialog.h"

namespace velmor {

// Works on the shared data source AppData "oDS". An argument that is NIL takes the
// default (host, user, password and database from the build's first-run settings, error
// display true); an empty text is kept as it is. Answers false when the creation of the
// database or of the table was refused (the reason has been shown, the connection is left
// open) or the database name is not a plain one (shown; nothing is sent): then no
// configuration file is written. Otherwise oDS is left
// configured and disconnected, and the file is written only when the server accepted the
// login and the database and the contact table exist: after a failed connection (shown
// by the data source) nothing is written, and the next start is a first run again.
bool VERIFICABANCO(const Value& cServer = Value(), const Value& cUser = Value(),
                   const Value& cPassword = Value(), const Value& cDatabase = Value(),
                   const Value& lDisplayErrors = Value(), const std::string& cIni = {});

// Connects once with settings to the server's information_schema, showing nothing, and
// says what the server answered and whether the first run can set up with them: the
// database name is a plain one, and the user has CREATE where the set-up must create
// something (tried without creating anything), or the database already holds a contact
// table that fits.
ConnectionAnswer ProbeConnection(const ConnectionSettings& settings);

// The first run's set-up with settings on oDS, showing nothing: ProbeConnection, then the
// steps of VERIFICABANCO with error display off. lReady once the file is written; else
// what stands in the way, with the server's reason (no file, oDS disconnected).
ConnectionAnswer SetUpFirstRun(const ConnectionSettings& settings, const std::string& cIni);

// Asks the user for other settings after a failed attempt (its answer is the second
// argument); apply is what OK must get past. False when the user gave up.
using ConnectionAsker =
    std::function<bool(ConnectionSettings&, const ConnectionAnswer&, const ConnectionProbe& apply)>;

// The first run: sets up with the built-in settings; when that fails (no server, a refused
// login, a right or a table missing), ask offers the user other ones until a set-up with
// them worked. When the user gives up, oDS is left with the settings tried before, nothing
// is set up, and the answer is true so that the main window reports the failed connection
// and ends the program. Without ask, VERIFICABANCO runs with the defaults.
bool FirstRun(const std::string& cIni, const ConnectionAsker& ask);

// The server entry the configuration file gets for settings: a port other than 3306 goes
// into it (host:port), since a start reads the port from there only.
std::string ServerEntry(const ConnectionSettings& settings);

// A later change of the server settings, once the user gave them: ProbeConnection, the
// first run's set-up of what is missing (database, contact table) on a connection of its
// own, then cIni rewritten with the settings in one write, its other lines kept. lReady
// once all of that worked; else what stands in the way. oDS is not touched.
ConnectionAnswer PrepareConnection(const ConnectionSettings& settings, const std::string& cIni);
// The settings oDS works with.
ConnectionSettings CurrentConnection();
// oDS leaves its server and connects with settings (the shared values follow); false when
// that connection failed.
bool UseConnection(const ConnectionSettings& settings);
// Offers ask the settings oDS works with (after a failed connection, with the server's
// reason) and PrepareConnection for cIni as what OK must get past; once the user gave
// settings that passed, oDS uses them (UseConnection) and the answer is true, connected or
// not. False when the user gave up (oDS and the file as they were).
bool ChangeConnection(const std::string& cIni, const ConnectionAsker& ask);
// ChangeConnection with the connection dialog, for the run's configuration file; false at
// once when the run has none.
bool AskOtherConnection();

// Makes FirstRun, with the connection dialog, the first-run step of start-up.
void InstallBootstrap();

}  // namespace velmor
