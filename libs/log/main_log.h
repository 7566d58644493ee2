#pragma once
#include <string>
#include <string_view>

#include "libs/log/log_stream.h"
#include "platform/recursive_lock.h"

namespace orvan {

// The main log: the stream that every channel without a stream of its own
// writes to, its file named after the program, and the settings file read on
// the first entry of the run.

// A program's name from its full path, without folder and extension; empty
// when nothing is left.
std::string program_base_name(std::string_view module_path);
// The log's base name: the program's name, or "_orvan" when there is none.
std::string log_base_name(std::string_view module_path);
// The base name of this program followed by `extension` (".log", ".log.ini").
std::string log_file_name(const char* extension);

// The folder the main log is written in: the program sets the player's own
// before the first entry, so that nothing is written beside the program
// (whose folder may be read-only). Empty (the default): the file is looked
// for in the standard places, the program's folder first.
void set_main_log_folder(const std::string& folder);
const std::string& main_log_folder();

// Guards building the main log stream and each entry opening.
platform::RecursiveLock& global_log_lock();

// The main log stream, built on first use with the log file name and the
// open mode out with truncation. Never destroyed.
LogStream* main_log_stream();

// Reads the settings file once in the run (the program's name followed by
// ".log.ini", in the program's folder). Entries opened while it is read are
// null.
void ensure_log_settings_read();

// Whether the unnamed information channel has opened an entry on the main log
// (it then knows its stream; the error report box reads that file back).
bool information_channel_knows_stream();

// The main log while a start is checked (platform/start_gate.h): its entries
// are kept in memory and neither its file nor its folder is made. Released,
// they are written to the file; a program that ends still held (its start
// refused) writes them to stderr instead, where its refusal is told.
void hold_main_log();
void release_main_log();
// A start stopped from outside before it was accepted: what was kept is
// forgotten, and the file is left as it was.
void drop_main_log();
// A start that gives way to a copy already running, which owns the log's
// file: what was kept is forgotten, what follows is kept nowhere, the file
// is never opened, and the end is no refusal (nothing on stderr).
void give_up_main_log();
// Whether an error entry made now reaches the log's file alone: neither
// kept (a refused start's kept entries end on stderr) nor on stderr.
bool main_log_reaches_only_its_file();

// Makes the main log the destination of every channel. Idempotent.
void install_main_log();

// Makes the main log the destination of the platform's warnings
// ("[platform]") and debug text ("[debug]"), which went to stderr until
// then. A program calls it once the log's folder is set, so that an early
// warning does not open the log elsewhere.
void send_platform_output_to_main_log();

}  // namespace orvan
