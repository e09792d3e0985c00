// Keeps each document's reading position: restored from GET /_position at load, reported 500 ms after
// scrolling stops, and flushed with a keep-alive request when the page goes or switches documents.
(function () {
  'use strict';
  if (window.__mdExportStatic || window !== window.top) return;  // not in the split editor's preview frame
  var root = document.documentElement;
  var timer = 0;
  var restoring = false;

  function editing() {
    return typeof window.__mdEditingActive === 'function' && !!window.__mdEditingActive();
  }

  function current() {
    var scrollable = root.scrollHeight - window.innerHeight;
    var y = window.scrollY;
    return { y: y, ratio: scrollable > 0 ? y / scrollable : 0 };
  }

  function report(flush) {
    if (editing()) return;
    var position = current();
    fetch('/_position', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ y: position.y, ratio: position.ratio, flush: flush, path: window.__mdDocPath || '' }),
      keepalive: flush
    }).catch(function () { /* the position is a convenience */ });
  }

  window.__mdPositionFlush = function () {
    clearTimeout(timer);
    report(true);
  };

  window.__mdPositionRestore = function () {
    return fetch('/_position', { cache: 'no-store' }).then(function (response) {
      return response.ok ? response.json() : null;
    }).then(function (saved) {
      if (!saved || typeof saved.y !== 'number') return;
      restoring = true;
      window.scrollTo(0, saved.y > 0 ? saved.y : 0);
      var byRatio = function () {
        if (saved.ratio > 0) window.scrollTo(0, saved.ratio * (root.scrollHeight - window.innerHeight));
      };
      // A large page is whole only once its later part is in.
      if (window.__mdBodyComplete) window.__mdBodyComplete.then(byRatio);
      else if (document.readyState === 'complete') byRatio();
      else window.addEventListener('load', byRatio, { once: true });
      setTimeout(function () { restoring = false; }, 100);
    }).catch(function () { /* start at the top */ });
  };

  window.addEventListener('scroll', function () {
    if (restoring) return;
    clearTimeout(timer);
    timer = setTimeout(function () { report(false); }, 500);
  }, { passive: true });
  window.addEventListener('pagehide', window.__mdPositionFlush);

  window.__mdPositionRestore();
})();
