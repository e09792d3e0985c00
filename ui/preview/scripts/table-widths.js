// Column minimum widths of the document's tables: a column is never narrower than its header on one
// line (within limits), so squeezed tables and the table viewer's resizing never stack a header's
// letters. The minimum is kept on each header cell as data-min-width for the viewer.
(function () {
  'use strict';
  var LEAST = 48;   // pixels
  var MOST = 240;   // a long header may still wrap beyond this

  function headerCells(table) {
    var head = table.tHead ? table.tHead.rows[0] : table.rows[0];
    return head ? Array.prototype.slice.call(head.cells) : [];
  }

  // Header texts are measured on a canvas in the cell's font: nothing is added to the page, so
  // decorating a table never lays the document out.
  var textCanvas = null;
  var canvasFont = '';
  function textWidth(text, style) {
    textCanvas = textCanvas || document.createElement('canvas').getContext('2d');
    var font = [style.fontStyle, style.fontWeight, style.fontSize, style.fontFamily].join(' ');
    if (font !== canvasFont) textCanvas.font = canvasFont = font;
    return textCanvas.measureText(text).width;
  }

  function setMinimums(cells) {
    var widths = cells.map(function (cell) {
      var style = getComputedStyle(cell);
      return textWidth(cell.textContent.trim(), style) + parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    });
    cells.forEach(function (cell, i) {
      var least = Math.round(Math.min(MOST, Math.max(LEAST, widths[i])));
      cell.setAttribute('data-min-width', String(least));
      cell.style.minWidth = least + 'px';
    });
  }

  function unmeasured(tables) {
    var cells = [];
    tables.forEach(function (table) {
      if (table.closest && table.closest('[id^="__md_"]')) return;
      headerCells(table).forEach(function (cell) {
        if (!cell.hasAttribute('data-min-width')) cells.push(cell);
      });
    });
    return cells;
  }

  // Minimum width of each column of the table, in pixels (what the viewer's resizing keeps); a table
  // not decorated yet is measured now.
  window.__mdTableMinWidths = function (table) {
    var cells = unmeasured([table]);
    if (cells.length) setMinimums(cells);
    return headerCells(table).map(function (cell) {
      return Number(cell.getAttribute('data-min-width')) || LEAST;
    });
  };

  if (window.__mdUi) window.__mdUi.decorate(function (root) {
    var cells = unmeasured(window.__mdUi.matching(root, 'table'));
    if (cells.length) setMinimums(cells);
  });
})();
