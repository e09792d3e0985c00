// Message lookup for the page over window.__i18n (the merged table of the current language). The
// table is read at each call, so a page that is handed another table re-translates in place.
(function () {
  'use strict';

  // The text of the key (else the key itself) with every {name} replaced by values[name].
  window.__t = function (key, values) {
    var table = window.__i18n || {};
    var text = Object.prototype.hasOwnProperty.call(table, key) ? String(table[key]) : String(key);
    if (!values) return text;
    return text.replace(/\{([A-Za-z0-9_]+)\}/g, function (whole, name) {
      return Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole;
    });
  };

  // Fills data-i18n="key" (text) and data-i18n-attr="attribute:key" under root (the document by default).
  window.__applyI18n = function (root) {
    root = root || document;
    var withSelf = function (selector) {
      var found = Array.prototype.slice.call(root.querySelectorAll(selector));
      if (root.matches && root.matches(selector)) found.unshift(root);
      return found;
    };
    withSelf('[data-i18n]').forEach(function (el) {
      el.textContent = window.__t(el.getAttribute('data-i18n'));
    });
    withSelf('[data-i18n-attr]').forEach(function (el) {
      var spec = el.getAttribute('data-i18n-attr');
      var colon = spec.indexOf(':');
      if (colon > 0) el.setAttribute(spec.slice(0, colon), window.__t(spec.slice(colon + 1)));
    });
  };
})();
