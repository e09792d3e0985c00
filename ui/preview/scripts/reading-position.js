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

  // A link to a section of this document that the previous page followed moments ago.
  var PENDING_FRAGMENT = 'quelto-pending-fragment';
  function pendingFragment() {
    var pending = null;
    try { pending = JSON.parse(localStorage.getItem(PENDING_FRAGMENT) || 'null'); } catch (e) { /* none */ }
    if (!pending || typeof pending.fragment !== 'string' || !(Date.now() - pending.at < 15000)) return Promise.resolve(null);
    return fetch('/_mdlink/current', { cache: 'no-store' }).then(function (response) { return response.json(); })
      .then(function (answer) {
        if (!answer || answer.current_path !== pending.path) return null;
        try { localStorage.removeItem(PENDING_FRAGMENT); } catch (e) { /* it expires */ }
        return pending.fragment;
      }).catch(function () { return null; });
  }

  function landOnFragment() {
    return pendingFragment().then(function (fragment) {
      return !!fragment && typeof window.__mdLandOnFragment === 'function' && window.__mdLandOnFragment(fragment);
    });
  }

  window.__mdPositionRestore = function () {
    return landOnFragment().then(function (landed) {
      if (!landed) return restoreSaved();
    });
  };

  function restoreSaved() {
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
  }

  window.addEventListener('scroll', function () {
    if (restoring) return;
    clearTimeout(timer);
    timer = setTimeout(function () { report(false); }, 500);
  }, { passive: true });
  window.addEventListener('pagehide', window.__mdPositionFlush);

  window.__mdPositionRestore();
})();
