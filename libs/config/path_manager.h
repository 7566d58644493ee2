#pragma once
// The program's folder, the user's application-data folder and the
// product's own folder inside it, worked out once per run.

#include <string>

#include "libs/core/log_channel.h"

namespace orvan::tandel {

// "TandelWrapper.PathManager", information: the folders found.
extern constinit LogChannel path_manager_channel;

// Works the folders out on the first call, creates the product folder and
// logs them; later calls do nothing.
void init_paths();
// Names the product's folder below the user folder ("Company/Product").
// Must run before any other call here: once the paths are worked out it is
// stored but changes nothing.
void set_product_subfolder(const std::string& subfolder);
// The product folder followed by `name`, or the program folder followed by
// it when no product folder was set.
std::string user_file_path(const std::string& name);
// The path of a data file inside the current skin's folder:
// "Data/Images/Back.png" with skin folder "ru" is "data/ru/images/back.png".
// A path without "data" is answered unchanged.
std::string localized_data_path(const std::string& path);
// The same mapping with the program folder and skin folder given.
std::string localized_data_path(const std::string& path, const std::string& program_folder,
                                const std::string& skin_folder);

// The folders (empty before init_paths).
const std::string& program_folder();
const std::string& user_folder();
const std::string& product_folder();

// Forgets the folders and the sub-folder so that they are worked out again
// (tests that change the environment between cases).
void reset_paths();

}  // namespace orvan::tandel
