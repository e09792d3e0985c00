// Tables in in-place editing: a table of the document opens as a grid of its cells' source text.
// Tab, Enter and the up and down arrows move between cells (past the last row a new one is added);
// the grid's context menu inserts, moves, copies, sorts and deletes rows and columns, sets column
// alignments and exports the table as CSV. Leaving gives the table back as Markdown lines.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic || window !== window.top) return;

  var DELIMITER = /^:?-+:?$/;

  // ---- Markdown <-> table model ----
  function blank(ch) { return /\s/.test(ch); }

  // Where each cell's text stands in a row (start and end offsets, its blanks left out), split at
  // pipes that no backslash escapes, the outer pipes dropped. An empty cell stands after the blank
  // that follows its pipe, where a text typed into it goes.
  function cellSpans(line) {
    var begin = 0;
    var stop = line.length;
    while (begin < stop && blank(line.charAt(begin))) begin++;
    while (stop > begin && blank(line.charAt(stop - 1))) stop--;
    if (line.charAt(begin) === '|') begin++;
    if (stop > begin && line.charAt(stop - 1) === '|' && (stop - 2 < begin || line.charAt(stop - 2) !== '\\')) stop--;
    var spans = [];
    var from = begin;
    function cell(to) {
      var start = from;
      var end = to;
      while (start < end && blank(line.charAt(start))) start++;
      while (end > start && blank(line.charAt(end - 1))) end--;
      if (start === end) start = end = Math.min(from + 1, to);
      spans.push({ start: start, end: end });
    }
    for (var i = begin; i < stop; i++) {
      if (line.charAt(i) === '\\' && i + 1 < stop) { i++; continue; }
      if (line.charAt(i) === '|') { cell(i); from = i + 1; }
    }
    cell(stop);
    return spans;
  }

  function splitRow(line) {
    return cellSpans(line).map(function (span) { return line.slice(span.start, span.end); });
  }

  function alignOf(cell) {
    var left = cell.charAt(0) === ':';
    var right = cell.charAt(cell.length - 1) === ':';
    return left && right ? 'center' : right ? 'right' : left ? 'left' : '';
  }

  // The model of a pipe table's lines, or null when the lines are not one table. `source` keeps
  // what the lines were, so that only what changes is written anew.
  function parseTable(text) {
    var lines = text.split('\n');
    if (lines.length < 2 || lines.some(function (line) { return line.indexOf('|') < 0; })) return null;
    var head = splitRow(lines[0]);
    var delimiters = splitRow(lines[1]);
    if (delimiters.length !== head.length || !delimiters.every(function (cell) { return DELIMITER.test(cell); })) return null;
    var rows = lines.slice(2).map(function (line) {
      var cells = splitRow(line).slice(0, head.length);
      while (cells.length < head.length) cells.push('');
      return cells;
    });
    var model = { rows: [head].concat(rows), aligns: delimiters.map(alignOf), dashes: delimiters.map(dashCount), reshaped: false };
    model.source = sourceOf(model, lines);
    return model;
  }

  // A column's share of the table's width is its dash count in the delimiter row (as rendered).
  function dashCount(cell) { return cell.replace(/:/g, '').length; }

  // ---- the model -> Markdown lines ----
  // The delimiter cells; a column in `fill` gets as many dashes as its width leaves beside its colons.
  function delimiterCells(model, widths, fill) {
    return model.aligns.map(function (align, col) {
      var colons = align === 'center' ? 2 : align ? 1 : 0;
      var dashes = '-'.repeat(fill && fill[col] ? Math.max(1, widths[col] - colons) : model.dashes[col]);
      return align === 'center' ? ':' + dashes + ':' : align === 'left' ? ':' + dashes : align === 'right' ? dashes + ':' : dashes;
    });
  }

  // The rows as lines are written, the delimiter row second.
  function lineCells(model, delimiters) { return [model.rows[0], delimiters].concat(model.rows.slice(1)); }

  function columnWidths(rows, floor) {
    return rows[0].map(function (cell, col) {
      return rows.reduce(function (widest, cells) { return Math.max(widest, cells[col].length); }, floor ? floor[col] : 0);
    });
  }

  function paddedLine(cells, widths, aligns) {
    return '| ' + cells.map(function (cell, col) {
      var room = widths[col] - cell.length;
      if (aligns[col] === 'right') return cell.padStart(widths[col]);
      if (aligns[col] === 'center') return ' '.repeat(room >> 1) + cell + ' '.repeat(room - (room >> 1));
      return cell.padEnd(widths[col]);
    }).join(' | ') + ' |';
  }

  function plainLine(cells) { return '| ' + cells.join(' | ') + ' |'; }

  // A line whose cells changed: the new texts in the old one's places, every other byte kept.
  function splicedLine(kept, cells) {
    var spans = cellSpans(kept.line);
    if (spans.length < cells.length) return plainLine(cells);
    var line = kept.line;
    for (var col = cells.length - 1; col >= 0; col--) {
      if (cells[col] !== kept.cells[col]) line = line.slice(0, spans[col].start) + cells[col] + line.slice(spans[col].end);
    }
    return line;
  }

  function sameCells(a, b) {
    return a.length === b.length && a.every(function (cell, col) { return cell === b[col]; });
  }

  // The widths a padded line gives its columns ("| " and " |" around each), read from its pipes.
  function paddedWidths(line) {
    var pipes = [];
    for (var i = 0; i < line.length; i++) {
      if (line.charAt(i) === '\\') i++;
      else if (line.charAt(i) === '|') pipes.push(i);
    }
    if (pipes[0] !== 0 || pipes[pipes.length - 1] !== line.length - 1) return [];
    return pipes.slice(1).map(function (at, col) { return at - pipes[col] - 3; });
  }

  // What the lines were: each row's line and cells (found by the row itself, which commands move),
  // and whether the table is padded: every line padded to its columns' widths, as the grid writes a
  // table and as formatters align one. A padded table's delimiter cell that fills its column is
  // marked to keep filling it.
  function sourceOf(model, lines) {
    var kept = new Map();
    model.rows.forEach(function (cells, r) { kept.set(cells, { line: lines[r ? r + 1 : 0], cells: cells.slice() }); });
    var delimiters = delimiterCells(model);
    var all = lineCells(model, delimiters);
    var widths = paddedWidths(lines[0]);
    var padded = widths.length === model.aligns.length &&
      all.every(function (cells, at) { return paddedLine(cells, widths, model.aligns) === lines[at]; });
    return {
      kept: kept, delimiter: { line: lines[1], cells: delimiters }, aligns: model.aligns.slice(), padded: padded, widths: widths,
      filled: delimiters.map(function (cell, col) { return cell.length === widths[col]; })
    };
  }

  // The table's lines after the grid's changes. Lines whose cells did not change keep their bytes. A
  // padded table stays padded: a changed line is padded to the columns' widths; when a column must
  // widen (or the columns were moved or realigned) every line is padded afresh, and a delimiter that
  // filled its column fills it still (colons kept). Any other table keeps each line's own spacing,
  // with only the changed cells' texts replaced.
  function formatTable(model) {
    var source = model.source;
    var delimiters = delimiterCells(model);
    var all = lineCells(model, delimiters);
    var origins = model.reshaped ? all.map(function () { return null; }) :
      [source.kept.get(model.rows[0]), source.delimiter].concat(model.rows.slice(1).map(function (cells) { return source.kept.get(cells); }));
    var unchanged = function (at) { return !!origins[at] && sameCells(origins[at].cells, all[at]); };
    if (!source.padded) {
      return all.map(function (cells, at) {
        return unchanged(at) ? origins[at].line : origins[at] ? splicedLine(origins[at], cells) : plainLine(cells);
      }).join('\n');
    }
    var floor = model.reshaped ? null : source.widths;
    var widths = columnWidths(all, floor);
    var anew = model.reshaped || !sameCells(source.aligns, model.aligns) || widths.some(function (width, col) { return width > floor[col]; });
    if (!anew) {
      return all.map(function (cells, at) { return unchanged(at) ? origins[at].line : paddedLine(cells, widths, model.aligns); }).join('\n');
    }
    if (!model.reshaped) {
      var fill = source.filled.map(function (filled, col) { return filled && delimiters[col] === source.delimiter.cells[col]; });
      var content = columnWidths(model.rows.concat([delimiters.map(function (cell, col) { return fill[col] ? '' : cell; })]), floor);
      all[1] = delimiterCells(model, content, fill);
      widths = columnWidths(all, floor);
    }
    return all.map(function (cells) { return paddedLine(cells, widths, model.aligns); }).join('\n');
  }

  // The rows for a CSV file: a cell's line breaks, written <br> in its source, as line breaks.
  function csvRows(model) {
    return model.rows.map(function (cells) {
      return cells.map(function (cell) { return cell.replace(/<br\s*\/?>/gi, '\n'); });
    });
  }

  // ---- row and column commands ----
  function emptyRow(model) { return model.aligns.map(function () { return ''; }); }

  function swap(list, a, b) { var kept = list[a]; list[a] = list[b]; list[b] = kept; }

  // Commands that move, add or delete columns change every line of the table.
  function moveColumn(model, from, to) {
    model.reshaped = true;
    var move = function (list) { list.splice(to, 0, list.splice(from, 1)[0]); };
    model.rows.forEach(move);
    [model.aligns, model.dashes].forEach(move);
  }

  // A new column is as wide as its neighbours when all columns are alike, else of the least width.
  function addColumn(model, at) {
    model.reshaped = true;
    model.rows.forEach(function (cells) { cells.splice(at, 0, ''); });
    model.aligns.splice(at, 0, '');
    var alike = model.dashes.every(function (n) { return n === model.dashes[0]; });
    model.dashes.splice(at, 0, alike ? model.dashes[0] : 3);
  }

  // The share of the table's width of each column, in per cent, as the page renders it: none when
  // all columns are alike (the table lays itself out).
  function shares(model) {
    var sum = model.dashes.reduce(function (total, n) { return total + n; }, 0);
    var alike = model.dashes.every(function (n) { return n === model.dashes[0]; });
    return alike ? null : model.dashes.map(function (n) { return n * 100 / sum; });
  }

  function commands(model, at) {
    var row = at.row;
    var col = at.col;
    var body = row > 0;  // the header row is no body row: it is never moved, sorted or deleted
    function eachRow(fn) { model.rows.forEach(fn); }
    return {
      addRowBelow: function () { model.rows.splice(row + 1, 0, emptyRow(model)); return { row: row + 1, col: col }; },
      insertRowAbove: body && function () { model.rows.splice(row, 0, emptyRow(model)); return { row: row, col: col }; },
      moveRowUp: row > 1 && function () { swap(model.rows, row, row - 1); return { row: row - 1, col: col }; },
      deleteRow: body && model.rows.length > 2 && function () {
        model.rows.splice(row, 1);
        return { row: Math.min(row, model.rows.length - 1), col: col };
      },
      addColRight: function () { addColumn(model, col + 1); return { row: row, col: col + 1 }; },
      addColLeft: function () { addColumn(model, col); return { row: row, col: col }; },
      moveColLeft: col > 0 && function () { moveColumn(model, col, col - 1); return { row: row, col: col - 1 }; },
      deleteCol: model.aligns.length > 1 && function () {
        model.reshaped = true;
        eachRow(function (cells) { cells.splice(col, 1); });
        model.aligns.splice(col, 1);
        model.dashes.splice(col, 1);
        return { row: row, col: Math.min(col, model.aligns.length - 1) };
      },
      widenCol: function () { model.dashes[col] += 1; return at; },
      narrowCol: model.dashes[col] > 1 && function () { model.dashes[col] -= 1; return at; },
      alignLeft: function () { model.aligns[col] = 'left'; return at; },
      alignCenter: function () { model.aligns[col] = 'center'; return at; },
      alignRight: function () { model.aligns[col] = 'right'; return at; },
      sortAsc: function () { sortBody(model, col, 1); return at; },
      sortDesc: function () { sortBody(model, col, -1); return at; }
    };
  }

  // Numbers compare as numbers, other texts in the page language's order.
  function sortBody(model, col, direction) {
    var collator = new Intl.Collator(window.__lang || undefined, { numeric: true, sensitivity: 'base' });
    var body = model.rows.slice(1).sort(function (a, b) { return direction * collator.compare(a[col], b[col]); });
    model.rows = [model.rows[0]].concat(body);
  }

  function copyText(text) {
    if (navigator.clipboard) navigator.clipboard.writeText(text).catch(function () {});
  }

  var GRIP_STYLE = [
    '.__md_le_table { position: relative; }',
    '.__md_le_grip_col { position: absolute; top: 0; height: 6px; cursor: grab; border-radius: 3px; }',
    '.__md_le_grip_col:hover { background: var(--md-link, #2563eb); opacity: .5; }',
    '.__md_le_table th.__md_le_drop { box-shadow: inset 3px 0 0 var(--md-link, #2563eb); }'
  ].join('\n');

  // Whether the wheel over a header cell sets its column's width. A checked entry reads as a choice
  // that lasts: it is kept in local storage, so that a reload of the page does not turn it off.
  var WHEEL_KEY = 'quelto-le-table-wheel';
  var wheelOn = ui.stored(WHEEL_KEY) === '1';

  function toggleWheel() {
    wheelOn = !wheelOn;
    ui.store(WHEEL_KEY, wheelOn ? '1' : '0');
    if (wheelOn) ui.toast(ui.t('liveEdit.table.wheelHint'), null, 4000);
  }

  // ---- the grid ----
  function createGrid(host, text, options) {
    var model = parseTable(text);
    if (!model) return null;
    var changed = false;
    var focused = { row: 0, col: 0 };
    host.classList.add('__md_le_table');
    ui.styleOnce('__md_le_grip_style', GRIP_STYLE);
    var grips = host.appendChild(ui.el('div'));
    var table = host.appendChild(ui.el('table'));

    function cellAt(at) {
      var row = table.rows[at.row];
      return row ? row.cells[at.col] : null;
    }

    function draw(at) {
      table.textContent = '';
      var widths = shares(model);
      if (widths) {
        var group = table.appendChild(ui.el('colgroup'));
        widths.forEach(function (share) { group.appendChild(ui.el('col')).style.width = share.toFixed(3) + '%'; });
      }
      model.rows.forEach(function (cells, r) {
        var row = table.insertRow();
        cells.forEach(function (cell, c) {
          var node = ui.el(r === 0 ? 'th' : 'td', null, cell);
          node.contentEditable = 'plaintext-only';
          node.spellcheck = false;
          if (model.aligns[c]) node.style.textAlign = model.aligns[c];
          node.setAttribute('data-cell', r + ':' + c);
          row.appendChild(node);
        });
      });
      // Header cells get the minimum widths of the page's tables: a column never stacks its header.
      if (typeof window.__mdTableMinWidths === 'function') window.__mdTableMinWidths(table);
      drawGrips();
      if (at) focusCell(at);
    }

    // A grip above each header cell: dragged onto another column, its column moves there.
    function drawGrips() {
      grips.textContent = '';
      Array.prototype.forEach.call(table.rows[0].cells, function (cell, col) {
        var grip = ui.attr(ui.el('div', '__md_le_grip_col'), 'title', 'liveEdit.table.dragCol');
        grip.style.left = (table.offsetLeft + cell.offsetLeft) + 'px';
        grip.style.width = cell.offsetWidth + 'px';
        grip.addEventListener('pointerdown', function (event) { dragColumn(event, grip, col); });
        grips.appendChild(grip);
      });
    }

    function dragColumn(event, grip, from) {
      event.preventDefault();
      grip.setPointerCapture(event.pointerId);
      var target = null;
      var columnAt = function (x) {
        var cells = Array.prototype.slice.call(table.rows[0].cells);
        var found = cells.filter(function (cell) { var box = cell.getBoundingClientRect(); return x >= box.left && x < box.right; })[0];
        return found ? found.cellIndex : null;
      };
      var mark = function (col) {
        if (target !== null && table.rows[0].cells[target]) table.rows[0].cells[target].classList.remove('__md_le_drop');
        target = col;
        if (target !== null && target !== from) table.rows[0].cells[target].classList.add('__md_le_drop');
      };
      var move = function (moved) { mark(columnAt(moved.clientX)); };
      var up = function () {
        grip.removeEventListener('pointermove', move);
        grip.removeEventListener('pointerup', up);
        var to = target;
        mark(null);
        if (to !== null && to !== from) run(function () { moveColumn(model, from, to); return { row: 0, col: to }; });
      };
      grip.addEventListener('pointermove', move);
      grip.addEventListener('pointerup', up);
    }

    function focusCell(at) {
      var node = cellAt(at);
      if (!node) return;
      focused = at;
      node.focus();
      var range = document.createRange();
      range.selectNodeContents(node);
      range.collapse(false);
      var selection = document.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    }

    function positionOf(node) {
      var cell = node && node.closest && node.closest('[data-cell]');
      if (!cell || !table.contains(cell)) return null;
      var parts = cell.getAttribute('data-cell').split(':');
      return { row: Number(parts[0]), col: Number(parts[1]) };
    }

    function edited() {
      changed = true;
      options.onChange();
    }

    function run(command) {
      var at = command();
      edited();
      draw(at);
    }

    table.addEventListener('input', function (event) {
      var at = positionOf(event.target);
      if (!at) return;
      // A cell holds one line of the table: line breaks become spaces, pipes are escaped.
      model.rows[at.row][at.col] = event.target.textContent.replace(/\s*\n\s*/g, ' ').replace(/(^|[^\\])\|/g, '$1\\|');
      edited();
    });
    table.addEventListener('focusin', function (event) { focused = positionOf(event.target) || focused; });

    table.addEventListener('keydown', function (event) {
      var at = positionOf(event.target);
      if (!at || event.isComposing) return;
      var last = model.rows.length - 1;
      var next = null;
      if (event.key === 'Tab') {
        var width = model.aligns.length;
        var index = at.row * width + at.col + (event.shiftKey ? -1 : 1);
        if (index < 0) return;
        if (index >= model.rows.length * width) { run(commands(model, { row: last, col: 0 }).addRowBelow); event.preventDefault(); return; }
        next = { row: Math.floor(index / width), col: index % width };
      } else if (event.key === 'Enter' || (event.key === 'ArrowDown' && !event.shiftKey)) {
        if (at.row === last && event.key === 'Enter') { run(commands(model, at).addRowBelow); event.preventDefault(); return; }
        next = at.row < last ? { row: at.row + 1, col: at.col } : null;
      } else if (event.key === 'ArrowUp' && !event.shiftKey) {
        next = at.row > 0 ? { row: at.row - 1, col: at.col } : null;
      } else {
        return;
      }
      event.preventDefault();
      if (next) focusCell(next);
    });

    // With the wheel turned on, scrolling over a header cell widens or narrows its column.
    var widthToast = null;
    table.addEventListener('wheel', function (event) {
      var at = positionOf(event.target);
      if (!wheelOn || !at || at.row !== 0 || !event.deltaY) return;
      event.preventDefault();
      var can = commands(model, at);
      var step = event.deltaY < 0 ? can.widenCol : can.narrowCol;
      if (step) run(step);
      var share = shares(model);
      if (widthToast) widthToast.close();
      widthToast = ui.toast(ui.t('liveEdit.table.wheelToast', { size: Math.round(share ? share[at.col] : 100 / model.dashes.length) + '%' }), null, 1500);
    }, { passive: false });

    table.addEventListener('contextmenu', function (event) {
      var at = positionOf(event.target);
      if (!at) return;
      event.preventDefault();
      event.stopPropagation();
      var can = commands(model, at);
      var entry = function (name) { return { key: 'liveEdit.table.' + name, disabled: !can[name], run: function () { run(can[name]); } }; };
      ui.menu([
        entry('addRowBelow'), entry('insertRowAbove'), entry('moveRowUp'),
        { key: 'liveEdit.table.copyRow', run: function () { copyText(model.rows[at.row].join('\t')); } },
        entry('deleteRow'), '-',
        entry('addColRight'), entry('addColLeft'), entry('moveColLeft'),
        { key: 'liveEdit.table.copyCol', run: function () { copyText(model.rows.map(function (cells) { return cells[at.col]; }).join('\n')); } },
        entry('deleteCol'), entry('widenCol'), entry('narrowCol'),
        { key: 'liveEdit.table.wheelItem', checked: wheelOn, run: toggleWheel }, '-',
        entry('alignLeft'), entry('alignCenter'), entry('alignRight'), entry('sortAsc'), entry('sortDesc'), '-',
        { key: 'liveEdit.table.exportCsv', run: function () { if (window.__mdExportCsvRows) window.__mdExportCsvRows(csvRows(model)); } }
      ], event.clientX, event.clientY);
    });

    draw(null);
    if (options.cell) focused = options.cell;
    return {
      getValue: function () { return changed ? formatTable(model) : text; },
      focus: function () { focusCell(cellAt(focused) ? focused : { row: 0, col: 0 }); },
      isFocused: function () { return host.contains(document.activeElement); },
      destroy: function () { host.textContent = ''; }
    };
  }

  window.__mdLiveTableEditor = createGrid;
})();
