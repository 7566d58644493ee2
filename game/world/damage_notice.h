#pragma once
// What the player is told about their files: a file found damaged and kept
// aside, a write that failed, a folder that cannot be written. Notices not
// yet shown are kept in a small file so that a run that ends first tells
// them at the next start.

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

// A player file that could not be read and was kept aside: what it was
// ("game" the autosave, "slot", "slots", "profile", "profiles", "settings")
// and the name of the kept copy ("settings": the name of the settings file
// a copy was kept beside). Of kind "settings_moved": the settings store or
// file, damaged, was moved aside to the path `file`; "read_settings": the
// store or file at the path `file` could not be read for `reason` and
// nothing was kept. Of kind "write_<what>" (what a
// `WriteFailure` names; plain "write" from older runs): a write into the
// folder `file` failed for `reason`. Of kind "close_game" or
// "close_profile": what the folder `file` keeps could not be saved when the
// program was closed. Of kind "folder": the player's folder `file` cannot
// be written, `reason` saying why.
struct DamageNotice {
  std::string kind;
  std::string file;
  std::string reason;
  // The save slot as the player counts them (from 1); kind "slot" only.
  std::int32_t slot = 0;

  bool operator==(const DamageNotice&) const = default;
};

// The notice of a saved game kept aside as `kept` ("slot_2.game.damaged" is
// slot 3; any other file is the autosave).
DamageNotice damaged_game_notice(const std::string& kept);

// The content of the file of notices not yet shown: a version and the
// notices. Reading refuses kinds the game does not keep.
void write_damage_notices(io::OStream& out, const std::vector<DamageNotice>& notices);
void read_damage_notices(io::IStream& in, std::vector<DamageNotice>& notices);

}  // namespace orvan::velmora
