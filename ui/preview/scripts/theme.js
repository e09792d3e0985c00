// Light, dark or the system's theme, stored under "quelto-theme" and shown as <html data-theme>.
(function () {
  'use strict';
  var root = document.documentElement;
  var media = window.matchMedia ? window.matchMedia('(prefers-color-scheme: dark)') : null;

  function stored() {
    var theme = null;
    try { theme = localStorage.getItem('quelto-theme'); } catch (e) { /* storage unavailable */ }
    if (theme !== 'light' && theme !== 'dark' && theme !== 'system') theme = window.__mdExportTheme || 'system';
    return theme;
  }

  function resolved(theme) {
    if (theme === 'light' || theme === 'dark') return theme;
    return media && media.matches ? 'dark' : 'light';
  }

  // Shows a theme without storing it (used for themes the native side announces, too).
  window.__mdApplyTheme = function (theme) {
    if (theme !== 'light' && theme !== 'dark') theme = 'system';
    root.setAttribute('data-theme', resolved(theme));
    root.setAttribute('data-theme-choice', theme);
  };

  // The user's choice: stored, shown and reported to the window.
  window.__mdSetTheme = function (theme) {
    if (theme !== 'light' && theme !== 'dark') theme = 'system';
    try { localStorage.setItem('quelto-theme', theme); } catch (e) { /* storage unavailable */ }
    window.__mdApplyTheme(theme);
    if (window.ipc) window.ipc.postMessage('theme:' + theme);
  };

  window.__isThemeDark = function () { return root.getAttribute('data-theme') === 'dark'; };

  // Flips light and dark in this page alone: the window calls it to bring a page that follows the
  // system back in step, and an exported page has no window to tell.
  window.__toggleTheme = function () {
    var theme = window.__isThemeDark() ? 'light' : 'dark';
    try { localStorage.setItem('quelto-theme', theme); } catch (e) { /* storage unavailable */ }
    window.__mdApplyTheme(theme);
  };

  window.__mdApplyTheme(stored());
  if (media) {
    var follow = function () { if (stored() === 'system') window.__mdApplyTheme('system'); };
    if (media.addEventListener) media.addEventListener('change', follow);
    else if (media.addListener) media.addListener(follow);
  }
})();
