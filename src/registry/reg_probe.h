#pragma once
// "--reg-probe": what the process may read and write in the current user's classes, line by line on
// standard error. It ends by removing the user's .md association.
namespace quelto {

void run_reg_probe();

}  // namespace quelto
