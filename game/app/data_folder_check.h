#pragma once
// What the program's data folder (the current folder) must hold before a
// start can work: the game's XML, from "xml.pak" or the folder "xml", and its
// pictures, sounds and music, from "main.pak" or the folder "data". An
// archive that is there must have been mounted whole.

#include <string>

namespace orvan::velmora {

// Every archive that is missing (with no folder holding files in its place)
// or damaged, each named with what is wrong, in one text for the player;
// empty when the start can go on. The archives are mounted for the check
// alone; those that are whole are then held against the build's list of
// the data (data_checksums.h). A stop asked ends it early with no verdict.
std::string data_folder_fault();

// What is wrong when a file of the data did not load, for the player: the
// archive that serves it is damaged (the entry is missing or cannot be
// read), or the folder in its place lacks it or holds it damaged.
std::string data_file_fault(const std::string& path);

}  // namespace orvan::velmora
