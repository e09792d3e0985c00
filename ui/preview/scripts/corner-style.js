// Corner style of code blocks, tables, diagrams and formulas: "rounded" (default) or "sharp",
// stored under "quelto-corner-style" and shown as <html data-corner>.
(function () {
  'use strict';
  function normal(style) { return style === 'sharp' ? 'sharp' : 'rounded'; }

  function stored() {
    var style = null;
    try { style = localStorage.getItem('quelto-corner-style'); } catch (e) { /* storage unavailable */ }
    return normal(style || window.__mdExportCornerStyle);
  }

  window.__mdApplyCornerStyle = function (style) {
    document.documentElement.setAttribute('data-corner', normal(style));
  };

  window.__mdSetCornerStyle = function (style) {
    style = normal(style);
    try { localStorage.setItem('quelto-corner-style', style); } catch (e) { /* storage unavailable */ }
    window.__mdApplyCornerStyle(style);
    if (window.__mdUiPersist) window.__mdUiPersist({ corner_style: style });
  };

  window.__mdApplyCornerStyle(stored());
})();
