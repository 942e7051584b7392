#pragma once

// The record numbers each part of the metafile code knows, so that a check can hold them to one
// another (MetafileRecords.h names them): every record the decoder keeps is one the player
// plays, every record the player plays is one the decoder checks, and every record the writer
// writes is both. A record added to one table and not the others fails that check.

#include <cstdint>
#include <set>

namespace metafiletables {

// The decoder's rules: the records it checks and keeps for the player when sound (those
// without a rule are dropped unplayed).
std::set<uint32_t> EnhancedRecordsChecked();
std::set<uint16_t> WindowsRecordsChecked();

// The player's handlers.
std::set<uint32_t> EnhancedRecordsPlayed();
std::set<uint16_t> WindowsRecordsPlayed();

} // namespace metafiletables
