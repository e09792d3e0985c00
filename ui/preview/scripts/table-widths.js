// Column minimum widths of the document's tables: a column is never narrower than its header on one
// line (within limits), so squeezed tables and the table viewer's resizing never stack a header's
// letters. The minimum is kept on each header cell as data-min-width for the viewer.
(function () {
  'use strict';
  var LEAST = 48;   // pixels
  var MOST = 240;   // a long header may still wrap beyond this

  function headerWidth(cell) {
    var probe = document.createElement('span');
    probe.style.cssText = 'position:absolute;visibility:hidden;white-space:nowrap;font:inherit;font-weight:inherit';
    probe.textContent = cell.textContent.trim();
    cell.appendChild(probe);
    var width = probe.getBoundingClientRect().width;
    cell.removeChild(probe);
    var style = getComputedStyle(cell);
    return width + parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
  }

  function setMinimums(table) {
    var head = table.tHead ? table.tHead.rows[0] : table.rows[0];
    if (!head) return;
    Array.prototype.forEach.call(head.cells, function (cell) {
      var least = Math.round(Math.min(MOST, Math.max(LEAST, headerWidth(cell))));
      cell.setAttribute('data-min-width', String(least));
      cell.style.minWidth = least + 'px';
    });
  }

  // Minimum width of each column of the table, in pixels (what the viewer's resizing keeps).
  window.__mdTableMinWidths = function (table) {
    var head = table.tHead ? table.tHead.rows[0] : table.rows[0];
    if (!head) return [];
    return Array.prototype.map.call(head.cells, function (cell) {
      return Number(cell.getAttribute('data-min-width')) || LEAST;
    });
  };

  function decorate() {
    Array.prototype.forEach.call(document.querySelectorAll('table'), function (table) {
      if (!(table.closest && table.closest('[id^="__md_"]'))) setMinimums(table);
    });
  }

  window.addEventListener('md-content-updated', decorate);
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', decorate);
  else decorate();
})();
