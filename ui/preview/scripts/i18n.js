// Message lookup for the page over window.__i18n (the merged table of the current language). The
// table is read at each call, so a page that is handed another table re-translates in place.
(function () {
  'use strict';

  function escapedForPattern(text) { return text.replace(/[\\^$.*+?()[\]{}|]/g, '\\$&'); }

  // The text of the key (else the key itself) with every "{name}" of the values replaced by its value.
  // Names are taken literally and values are not searched again, so "$&" or "{other}" in a value stays.
  window.__t = function (key, values) {
    var table = window.__i18n || {};
    var text = Object.prototype.hasOwnProperty.call(table, key) ? String(table[key]) : String(key);
    var names = values ? Object.keys(values) : [];
    if (!names.length) return text;
    var placeholder = new RegExp('\\{(' + names.map(escapedForPattern).join('|') + ')\\}', 'g');
    return text.replace(placeholder, function (whole, name) { return String(values[name]); });
  };

  // Under root (the document by default): data-i18n="key" sets the text, data-i18n-attr="attribute:key"
  // the attribute; a value that is not exactly two parts around one colon is left alone.
  window.__applyI18n = function (root) {
    root = root || document;
    Array.prototype.forEach.call(root.querySelectorAll('[data-i18n]'), function (el) {
      el.textContent = window.__t(el.getAttribute('data-i18n'));
    });
    Array.prototype.forEach.call(root.querySelectorAll('[data-i18n-attr]'), function (el) {
      var parts = el.getAttribute('data-i18n-attr').split(':');
      if (parts.length === 2) el.setAttribute(parts[0], window.__t(parts[1]));
    });
  };
})();
