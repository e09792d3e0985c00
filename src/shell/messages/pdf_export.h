#pragma once
// "export-pdf": the shown document printed to a PDF file by the web view itself, with the document
// outline, on opaque white. The page hears of the result through window.__mdExportPdfDone.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/context/ipc_context.h"

namespace quelto {

// Asks for the target file, then prints; everything runs on the main thread.
void export_pdf(const IpcContext& context);

// The PDF bytes of a "Page.printToPDF" answer: its "data" member decoded as standard Base64, not
// empty. Otherwise the reason to fall back.
[[nodiscard]] std::expected<std::string, std::string> pdf_bytes_of(
    const std::expected<std::string, std::string>& answer);

// The hook calls that report the export's end to the page.
std::string pdf_done_script(const std::expected<std::filesystem::path, std::string>& outcome);
// The hook call for an export called off in its Save As dialog: the page undoes its print set-up (a
// large page gives back the body it took in whole) and says nothing.
inline constexpr std::string_view kPdfCancelledScript =
    "window.__mdExportPdfDone&&window.__mdExportPdfDone(false,'','',true)";

}  // namespace quelto
