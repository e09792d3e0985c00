#pragma once
namespace quelto {

// Before every start except the modes that skip it: the data migration and shell-icon check, the
// configuration's UI language made current, and the self-repair of a stale .md association.
void run_startup_preparation();

// The configured (else the system's) UI language made current.
void apply_configured_language();

}  // namespace quelto
