// The page event subscriber of pages without a body to refresh in place: "reload" reloads the page.
(function () {
  'use strict';
  var lastReload = 0;

  function reload() {
    var wait = lastReload + 500 - Date.now();
    if (wait > 0) { setTimeout(reload, wait); return; }
    lastReload = Date.now();
    location.reload();
  }

  var events = window.__mdEventStream({
    message: function (data) { if (data === 'reload') reload(); },
    missed: function (answer) { if (answer.reload === true || answer.settings === true) reload(); },
    broken: reload
  });
  window.__mdSseSuspend = events.suspend;
  window.__mdSseResume = events.resume;
  // This script sits in the head, before the tab's boot script: the stream opens once the page is
  // parsed, when the tab id is known.
  if (window.__mdExportStatic) return;
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', events.open);
  else events.open();
})();
