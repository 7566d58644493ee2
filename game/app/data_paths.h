#pragma once
// Every path of the game's data files and of the player's files, and the
// parsed data documents that many parts of the game share. Data paths are
// relative to the data folder (the current folder of the run); player paths
// lie under the per-user folder. A part of a data path may be written with
// "\" or "/": both are read as "/".

#include <string>

#include "libs/config/xml_document.h"

namespace orvan::velmora {

// "xml".
const std::string& xml_root();
// xml_root + "/" + S + "/default_scores_" + S + ".xml", S the skin folder
// name (the language id) as set at the first call.
const std::string& default_scores_path();
std::string location_xml_path(const std::string& name);
std::string location_quests_path(const std::string& name);
const std::string& items_xml_path();
const std::string& skills_xml_path();

// The publisher sub-folder of the profile paths (empty until set).
void set_publisher_subfolder(const std::string& name);
const std::string& publisher_subfolder();

// The per-user folder of the game: the user's data folder followed by
// "/Orvanworks/VelmoraGrand/".
std::string user_data_folder();
// user_data_folder + publisher sub-folder + "/profiles".
const std::string& profiles_folder();
// user_data_folder + "profiles": where profiles lived before the publisher
// sub-folder existed.
const std::string& old_profiles_folder();
// These three copy their file over from the old profiles folder when it is
// only there (never overwriting), and answer the new path.
std::string users_id_path();
std::string last_logged_user_path();
std::string high_score_file_path(const std::string& name);

// Parsed once and kept for the run. A file that cannot be read gives an
// empty document (and stays empty for the run).
const tandel::xml::Document& items_xml();
const tandel::xml::Document& skills_xml();
const tandel::xml::Document& location_xml(const std::string& name);

// "\" in a data path as "/".
std::string data_path(std::string path);

// Forgets every cached path and document (tests that change folders).
void reset_data_paths();

}  // namespace orvan::velmora
