// The tab's page event stream, for the one subscriber a page has (live-reload, or reload-only on a
// page without a body end). `on.message(data)` hears each event. What was sent while no stream of
// this page was open (before the first, while it was suspended or broken) never arrived: the server
// notes that it was missed, and each time the stream opens `on.missed(answer)` hears that note.
// `on.broken()` runs when a broken stream is not back within 2 s (the browser retries meanwhile).
window.__mdEventStream = function (on) {
  'use strict';
  var stream = null;
  var suspended = false;
  var broken = 0;

  function open() {
    if (stream || suspended) return;
    var query = window.__MD_TAB ? '?tab=' + encodeURIComponent(String(window.__MD_TAB)) : '';
    stream = new EventSource('/_events' + query);
    stream.onopen = function () {
      clearTimeout(broken);
      broken = 0;
      fetch('/_tabs/resync', { cache: 'no-store' }).then(function (response) { return response.json(); })
        .then(function (answer) { if (answer) on.missed(answer); })
        .catch(function () { /* nothing missed that can be told */ });
    };
    stream.onmessage = function (event) { on.message(event.data); };
    stream.onerror = function () { if (!broken && !suspended) broken = setTimeout(on.broken, 2000); };
  }

  function close() {
    if (stream) stream.close();
    stream = null;
    clearTimeout(broken);
    broken = 0;
  }

  window.addEventListener('pagehide', close);
  return {
    open: open,
    suspend: function () {
      suspended = true;
      close();
    },
    resume: function () {
      suspended = false;
      open();
    }
  };
};
