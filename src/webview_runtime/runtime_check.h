#pragma once
// Every window of the program is a web view, so without the browser runtime nothing can be shown.
// The check runs before any window exists and tells the user instead of failing later.
namespace quelto {

// True when the runtime is there. Otherwise shows a yes/no box ("native.webview2MissingMsg") and,
// on "yes", opens the runtime's download page (webview_runtime_download_url); then false.
bool check_webview2_runtime();

}  // namespace quelto
