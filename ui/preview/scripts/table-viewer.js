// The table viewer: a button over the table under the pointer opens it full screen, where the column
// borders can be dragged (never below the column's minimum width) and the table saved as CSV.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdNewTabHost) return;
  var opener = null;
  var target = null;

  function documentTable(node) {
    var table = node && node.closest ? node.closest('table') : null;
    return table && !ui.chrome(table) ? table : null;
  }

  // A cell's text with its line breaks (<br>) kept as line breaks.
  function cellText(cell) {
    var copy = cell.cloneNode(true);
    Array.prototype.forEach.call(copy.querySelectorAll('br'), function (br) {
      br.parentNode.replaceChild(document.createTextNode('\n'), br);
    });
    return copy.textContent.trim();
  }

  function rowsOf(table) {
    return Array.prototype.map.call(table.rows, function (row) {
      return Array.prototype.map.call(row.cells, cellText);
    });
  }

  function exportCsv(table) { exportRows(rowsOf(table)); }

  // The rows (arrays of cell texts) as a CSV file where the save dialog says.
  function exportRows(rows) {
    fetch('/_export_csv', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ rows: rows })
    }).then(function (response) {
      return response.json().catch(function () { return { ok: false, error: 'HTTP ' + response.status }; });
    }).then(function (answer) {
      if (answer.ok && answer.cancelled) return;
      if (answer.ok) ui.toast(ui.t('tableView.exportCsvDone', { path: answer.path }), 'success');
      else ui.toast(ui.t('common.operationFailed', { msg: ui.errorText(answer.error) }), 'error');
    }, function (failure) {
      ui.toast(ui.t('common.operationFailed', { msg: String((failure && failure.message) || failure) }), 'error');
    });
  }

  // Dragging the grip at a header's right edge sets that column's width, kept at or above its minimum.
  function makeResizable(copy, minimums) {
    var head = copy.tHead ? copy.tHead.rows[0] : copy.rows[0];
    if (!head) return;
    Array.prototype.forEach.call(head.cells, function (cell, column) {
      var grip = ui.el('span', '__md_col_grip');
      ui.attr(grip, 'title', 'tableView.resize');
      cell.appendChild(grip);
      grip.addEventListener('mousedown', function (event) {
        if (event.button !== 0) return;
        event.preventDefault();
        var startX = event.clientX;
        var startWidth = cell.getBoundingClientRect().width;
        var least = minimums[column] || 0;
        function move(step) {
          var width = Math.max(least, startWidth + step.clientX - startX);
          cell.style.width = cell.style.minWidth = cell.style.maxWidth = width + 'px';
        }
        function up() {
          document.removeEventListener('mousemove', move);
          document.removeEventListener('mouseup', up);
        }
        document.addEventListener('mousemove', move);
        document.addEventListener('mouseup', up);
      });
    });
  }

  function openTable(table) {
    var minimums = window.__mdTableMinWidths ? window.__mdTableMinWidths(table) : [];  // before the copy takes them
    var copy = table.cloneNode(true);
    copy.removeAttribute('id');
    copy.classList.add('__md_viewer_table');
    makeResizable(copy, minimums);
    var tools = [ui.label(ui.el('span', '__md_viewer_hint'), 'tableView.hint')];
    if (!window.__mdExportStatic) {
      var csv = ui.label(ui.button('__md_viewer_tool'), 'tableView.exportCsv');
      csv.addEventListener('click', function () { exportCsv(table); });
      tools.push(csv);
    }
    return ui.viewer({ name: 'table', tools: tools, stage: copy });
  }
  window.__mdOpenTableViewer = openTable;
  window.__mdExportCsvRows = exportRows;

  function hideOpener() {
    if (opener) opener.hidden = true;
    target = null;
  }

  function showOpener(table) {
    if (!opener) {
      opener = ui.attr(ui.button(null, null, '\u2922'), 'title', 'tableView.open');
      opener.id = '__md_table_open';
      opener.addEventListener('click', function () {
        var table = target;
        hideOpener();
        if (table) openTable(table);
      });
      document.body.appendChild(opener);
    }
    target = table;
    var box = table.getBoundingClientRect();
    opener.hidden = false;
    opener.style.top = Math.max(box.top + 4, 4) + 'px';
    opener.style.left = (Math.min(box.right, innerWidth) - opener.offsetWidth - 6) + 'px';
  }

  document.addEventListener('mouseover', function (event) {
    if (event.target === opener) return;
    var table = documentTable(event.target);
    if (table) showOpener(table);
    else if (target) hideOpener();
  });
  window.addEventListener('scroll', hideOpener, { passive: true });
})();
