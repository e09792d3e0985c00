#pragma once
// The welcome and settings page, as the welcome window serves it and the main window shows it as a
// dialog.
#include <cstdint>
#include <string>

namespace quelto {

// How the `.md` association stands, as the page's card shows it.
struct AssociationView {
  bool bound = false;            // .md opens with a quelto
  bool ours = false;             // with this executable
  std::string other_program;     // the program of the registered open command; may be empty
};

// The page with its association card, version line and boot scripts (token, tab id 0 for none,
// translations, language, the open mode). Its scripts carry the nonce slot.
std::string build_welcome_html(const AssociationView& association, const std::string& token, std::uint64_t tab_id,
                               bool tabs_enabled);

// How `.md` stands now, read from the registry.
AssociationView current_association_view();

// The page of the welcome dialog inside the main window: the association as it stands and the open
// mode from the configuration, with the main server's token and the tab.
std::string render_welcome_dialog(const std::string& token, std::uint64_t tab_id);

}  // namespace quelto
