/*
 * Builds the whole usage text as one string from translated lines and literal examples, then
 * writes it to standard output.
 */
#include "entry/usage.h"

#include <fmt/format.h>

#include <cstdio>

#include "i18n/i18n.h"

namespace quelto {

void print_usage() {
  // The twelve placeholders take the texts by position: seven usage lines, four for the
  // environment, one examples heading.
  const std::string block = fmt::format(
      "quelto\n\n{}\n{}\n{}\n{}\n{}\n{}\n{}\n\n{}\n{}\n{}\n{}\n\n{}\n    quelto demo.md\n"
      "    set PORT=8080 && quelto demo.md\n\n",
      tr_plain("cli.usage"), tr_plain("cli.usagePreview"), tr_plain("cli.usageInstall"), tr_plain("cli.usageUninstall"),
      tr_plain("cli.usageSettings"), tr_plain("cli.usageUnbind"), tr_plain("cli.usageHelp"), tr_plain("cli.envVars"),
      tr_plain("cli.envPort"), tr_plain("cli.envMdHtml"), tr_plain("cli.envMdHtmlOutput"), tr_plain("cli.examples"));
  std::fwrite(block.data(), 1, block.size(), stdout);
  std::fflush(stdout);
}

}  // namespace quelto
