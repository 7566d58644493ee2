#pragma once
// The framework's common helpers in one include.
#include "framework/util/path_utils.h"
#include "framework/util/random_generator.h"
#include "framework/util/string_utils.h"
#include "framework/util/system_folders.h"
