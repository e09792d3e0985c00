// The page event subscriber of pages without a body to refresh in place: "reload" reloads the page.
(function () {
  'use strict';
  var stream = null;
  var suspended = false;
  var errorReload = 0;
  var lastReload = 0;

  function reload() {
    var wait = lastReload + 500 - Date.now();
    if (wait > 0) { setTimeout(reload, wait); return; }
    lastReload = Date.now();
    location.reload();
  }

  function open() {
    if (stream || suspended) return;
    var query = window.__MD_TAB ? '?tab=' + encodeURIComponent(String(window.__MD_TAB)) : '';
    stream = new EventSource('/_events' + query);
    stream.onopen = function () {
      clearTimeout(errorReload);
      errorReload = 0;
      resync();
    };
    stream.onmessage = function (event) { if (event.data === 'reload') reload(); };
    stream.onerror = function () { if (!errorReload) errorReload = setTimeout(reload, 2000); };
  }

  function close() {
    if (stream) stream.close();
    stream = null;
    clearTimeout(errorReload);
    errorReload = 0;
  }

  window.__mdSseSuspend = function () {
    suspended = true;
    close();
  };
  // What was sent while no stream of this page was open (before the first, while it was suspended
  // or broken) never arrived: the server notes that it was missed, and the page catches up once its
  // stream is open again.
  function resync() {
    fetch('/_tabs/resync', { cache: 'no-store' }).then(function (response) { return response.json(); })
      .then(function (answer) { if (answer && (answer.reload === true || answer.settings === true)) reload(); })
      .catch(function () { /* nothing missed that can be told */ });
  }

  window.__mdSseResume = function () {
    suspended = false;
    open();
  };
  window.addEventListener('pagehide', close);
  // This script sits in the head, before the tab's boot script: the stream opens once the page is
  // parsed, when the tab id is known.
  if (window.__mdExportStatic) return;
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', open);
  else open();
})();
