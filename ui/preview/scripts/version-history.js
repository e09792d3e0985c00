// The document's version history: its versions newest first, fetched a page at a time as the list
// scrolls, each with view, name, hide or show, restore, and a place on either side of a comparison
// (the current file can take a side too). A version, or two compared with their changed lines
// marked, opens in a read-only source view above the list.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var views = window.__mdSourceViews;
  if (!ui || !views || window.__mdExportStatic || !window.__mdDocPath) return;
  var t = ui.t;
  var el = ui.el;
  var label = ui.label;

  var PAGE = 100;  // versions a page: the list opens as fast for 200,000 versions as for 20
  var SOURCES = {
    'external-open': 'history.srcOpen', external: 'history.srcExternal', 'quelto-edit': 'history.srcEdit',
    'quelto-pre-save': 'history.srcPreSave', 'quelto-edit-open': 'history.srcEditOpen', 'quelto-close': 'history.srcClose',
    'quelto-restore-safety': 'history.srcSafety', 'quelto-restore': 'history.restored'
  };

  // ---- the routes ----
  // Resolves to the answer; rejects with the route's error text when it answers ok false.
  function versionCall(path, body) {
    return fetch(path, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body)
    }).then(ui.jsonAnswer).then(function (answer) {
      if (!answer.ok) throw new Error(answer.error || t('common.unknownError'));
      return answer;
    });
  }

  function failed(failure) {
    ui.toast(t('history.failed', { msg: ui.errorText((failure && failure.message) || failure) }), 'error');
  }

  function dark() { return typeof window.__isThemeDark === 'function' && window.__isThemeDark(); }

  // ---- what can be viewed or compared: a version, or the current file ----
  function when(row) { return new Date(row.epoch * 1000).toLocaleString(); }
  function sourceName(row) { return t(SOURCES[row.src] || row.src); }

  // { key, title, text(): a promise of the text }
  function versionSide(row) {
    return {
      key: String(row.id),
      title: when(row) + ' \u00b7 ' + sourceName(row) + (row.note ? ' \u00b7 ' + row.note : ''),
      text: function () { return versionCall('/_versions/content', { id: row.id }).then(function (answer) { return answer.text; }); }
    };
  }

  var CURRENT = {
    key: 'current',
    title: t('history.currentFile'),
    text: function () {
      return fetch('/_edit/content', { cache: 'no-store' }).then(ui.jsonAnswer).then(function (answer) {
        if (typeof answer.content !== 'string') throw new Error(answer.error || t('common.unknownError'));
        return answer.content;
      });
    }
  };

  // ---- read-only source views above the list ----
  // Opens a viewer that shows "loading" until show(build) puts a view in its stage; fail(error)
  // closes it with the error shown.
  function sourceViewer(name, tools) {
    var view = null;
    var closed = false;
    var shown = ui.viewer({
      name: name, tools: tools, stage: label(el('div', '__md_viewer_hint'), 'history.loading'),
      onClose: function () {
        closed = true;
        if (view) view.destroy();
      }
    });
    shown.stage.classList.add('__md_viewer_source');
    return {
      show: function (build) {
        if (closed) return;
        if (view) view.destroy();
        shown.stage.textContent = '';
        view = build(shown.stage);
      },
      fail: function (failure) {
        if (!closed) shown.close();
        failed(failure);
      }
    };
  }

  function viewText(side) {
    var viewer = sourceViewer('version', [el('span', '__md_viewer_hint', side.title)]);
    Promise.all([side.text(), views.library()]).then(function (parts) {
      viewer.show(function (stage) { return views.single(stage, parts[0], dark()); });
    }, viewer.fail);
  }

  var compareMode = 'side';  // the last way of comparing chosen on this page

  function compareSides(left, right) {
    var names = el('span', '__md_viewer_hint');
    var swap = ui.button('__md_compare_swap', 'history.swapTitle', '\u21c4');
    var modes = [['side', 'history.sideBySide'], ['inline', 'history.inline']].map(function (entry) {
      var node = label(ui.button('__md_compare_mode'), entry[1]);
      node.setAttribute('data-mode', entry[0]);
      return node;
    });
    var viewer = sourceViewer('compare', [names, swap].concat(modes));
    var texts = {};
    function draw() {
      names.textContent = left.title + '  \u2194  ' + right.title;
      modes.forEach(function (node) { node.setAttribute('aria-pressed', String(node.getAttribute('data-mode') === compareMode)); });
      viewer.show(function (stage) { return views.compare(stage, texts[left.key], texts[right.key], compareMode, dark()); });
    }
    swap.addEventListener('click', function () {
      var kept = left;
      left = right;
      right = kept;
      draw();
    });
    modes.forEach(function (node) {
      node.addEventListener('click', function () {
        compareMode = node.getAttribute('data-mode');
        draw();
      });
    });
    Promise.all([left.text(), right.text(), views.library()]).then(function (parts) {
      texts[left.key] = parts[0];
      texts[right.key] = parts[1];
      draw();
    }, viewer.fail);
  }

  // ---- the two sides of a comparison, chosen in the list ----
  // The current file stands on the right until another choice: "put on left" on a version and
  // "compare" show what changed since then.
  function comparePicker(list) {
    var sides = { left: null, right: CURRENT };
    var bar = el('div', '__md_compare_bar');
    var slots = { left: el('span', '__md_compare_slot'), right: el('span', '__md_compare_slot') };
    var swap = ui.button('__md_compare_swap', 'history.swapTitle', '\u21c4');
    slots.left.setAttribute('data-side', 'left');
    slots.right.setAttribute('data-side', 'right');
    bar.appendChild(slots.left);
    bar.appendChild(swap);
    bar.appendChild(slots.right);
    var go = label(ui.button('__md_compare_go __md_primary'), 'history.diff');
    var clear = label(ui.button('__md_link_button __md_compare_clear'), 'history.pickClear');
    bar.appendChild(go);
    bar.appendChild(clear);

    function show() {
      ['left', 'right'].forEach(function (side) {
        var chosen = sides[side];
        slots[side].textContent = chosen ? chosen.title : t(side === 'left' ? 'history.putLeftHint' : 'history.putRightHint');
        slots[side].classList.toggle('__md_compare_empty', !chosen);
      });
      var ready = !!(sides.left && sides.right && sides.left.key !== sides.right.key);
      go.disabled = !ready;
      go.title = ready ? '' : t('history.pickEmpty');
      Array.prototype.forEach.call(list.querySelectorAll('[data-version]'), mark);
    }
    // A row shows the side it stands on.
    function mark(row) {
      var key = row.getAttribute('data-version');
      row.classList.toggle('__md_version_left', !!sides.left && sides.left.key === key);
      row.classList.toggle('__md_version_right', !!sides.right && sides.right.key === key);
    }
    swap.addEventListener('click', function () {
      var kept = sides.left;
      sides.left = sides.right;
      sides.right = kept;
      show();
    });
    go.addEventListener('click', function () { compareSides(sides.left, sides.right); });
    clear.addEventListener('click', function () {
      sides.left = sides.right = null;
      show();
    });
    show();
    return {
      bar: bar,
      mark: mark,
      put: function (side, chosen) {
        sides[side] = chosen;
        show();
      }
    };
  }

  // ---- the list ----
  function actionButton(key, action, run) {
    var node = label(ui.button('__md_link_button'), key);
    node.setAttribute('data-action', action);
    node.addEventListener('click', run);
    return node;
  }

  function sideActions(picker, side) {
    return [
      actionButton('history.putLeft', 'left', function () { picker.put('left', side); }),
      actionButton('history.putRight', 'right', function () { picker.put('right', side); })
    ];
  }

  function rowNode(key, className, info, note, actions) {
    var item = el('div', '__md_version' + className);
    item.setAttribute('data-version', key);
    item.appendChild(info);
    if (note) item.appendChild(el('div', '__md_version_note', note));
    var bar = el('div', '__md_version_actions');
    actions.forEach(function (node) { bar.appendChild(node); });
    item.appendChild(bar);
    return item;
  }

  function currentRow(picker) {
    var info = el('div', '__md_version_info');
    info.appendChild(label(el('span', '__md_version_time'), 'history.currentFile'));
    var item = rowNode(CURRENT.key, ' __md_version_current', info, null, [
      actionButton('history.view', 'view', function () { viewText(CURRENT); })
    ].concat(sideActions(picker, CURRENT)));
    picker.mark(item);
    return item;
  }

  // handlers: { changed(row), restored() }
  function versionRow(row, picker, handlers) {
    var side = versionSide(row);
    var info = el('div', '__md_version_info');
    info.appendChild(el('span', '__md_version_time', when(row)));
    info.appendChild(el('span', '__md_version_src', sourceName(row)));
    if (row.added !== null && row.removed !== null) {
      info.appendChild(el('span', '__md_version_added', '+' + row.added));
      info.appendChild(el('span', '__md_version_removed', '\u2212' + row.removed));
    }
    var item = rowNode(side.key, row.hidden ? ' __md_version_hidden' : '', info, row.note, [
      actionButton('history.view', 'view', function () { viewText(side); }),
      actionButton('history.name', 'name', function () { nameVersion(row, handlers.changed); }),
      actionButton(row.hidden ? 'history.unhide' : 'history.hide', 'hide', function () {
        versionCall('/_versions/hide', { id: row.id, hidden: !row.hidden }).then(function () {
          handlers.changed(Object.assign({}, row, { hidden: !row.hidden }));
        }, failed);
      }),
      actionButton('history.restore', 'restore', function () { restoreVersion(row, handlers.restored); })
    ].concat(sideActions(picker, side)));
    item.setAttribute('data-src', row.src);
    picker.mark(item);
    return item;
  }

  function nameVersion(row, changed) {
    var input = ui.attr(el('input', '__md_input'), 'placeholder', 'history.namePlaceholder');
    input.type = 'text';
    input.value = row.note || '';
    function save() {
      var note = input.value;
      versionCall('/_versions/note', { id: row.id, note: note }).then(function () {
        changed(Object.assign({}, row, { note: note || null }));
      }, failed);
    }
    var shown = ui.dialog({ name: 'versionname', titleKey: 'history.name', body: input,
      buttons: [{ key: 'common.cancel' }, { key: 'common.ok', primary: true, run: save }] });
    input.addEventListener('keydown', function (event) {
      if (event.key !== 'Enter') return;
      save();
      shown.close();
    });
  }

  function restoreVersion(row, restored) {
    ui.dialog({ name: 'versionrestore', titleKey: 'history.restore',
      body: label(el('p', '__md_dialog_text'), 'history.restoreConfirm'),
      buttons: [{ key: 'common.cancel' }, { key: 'history.restore', primary: true, run: function () {
        versionCall('/_versions/restore', { id: row.id }).then(function () {
          ui.toast(t('history.restored'), 'success');
          restored();
        }, failed);
      } }] });
  }

  function versionHistory() {
    var list = el('div', '__md_versions');
    list.id = '__md_versions';
    var picker = comparePicker(list);
    var end = el('div', '__md_versions_end');  // comes into view: the next page is fetched
    var watch = typeof IntersectionObserver === 'function' ?
      new IntersectionObserver(function (entries) { if (entries[0].isIntersecting) nextPage(); }, { root: list, rootMargin: '300px' }) :
      null;
    var state = { serial: 0, loading: false, more: true, last: null };

    var handlers = {
      changed: function (row) {
        var old = list.querySelector('[data-version="' + row.id + '"]');
        if (old) list.replaceChild(versionRow(row, picker, handlers), old);
      },
      restored: reload
    };

    function nextPage() {
      if (state.loading || !state.more) return;
      state.loading = true;
      var serial = state.serial;
      var query = '/_versions/list?limit=' + PAGE + (state.last === null ? '' : '&before=' + state.last);
      fetch(query, { cache: 'no-store' }).then(ui.jsonAnswer).then(function (answer) {
        if (serial !== state.serial) return;
        state.loading = false;
        var rows = answer.versions || [];
        rows.forEach(function (row) { list.insertBefore(versionRow(row, picker, handlers), end); });
        if (rows.length) state.last = rows[rows.length - 1].id;
        state.more = !!answer.more && rows.length > 0;
        if (state.last === null) list.insertBefore(label(el('div', '__md_versions_empty'), 'history.empty'), end);
        // Watched afresh, the end reports at once whether it is still in view after this page.
        if (watch) {
          watch.unobserve(end);
          if (state.more) watch.observe(end);
        }
      }, function (failure) {
        if (serial !== state.serial) return;
        state.loading = false;
        failed(failure);
      });
    }

    function reload() {
      state = { serial: state.serial + 1, loading: false, more: true, last: null };
      list.textContent = '';
      list.appendChild(currentRow(picker));
      list.appendChild(end);
      nextPage();
    }

    var body = el('div', '__md_versions_body');
    body.appendChild(picker.bar);
    body.appendChild(list);
    reload();
    return ui.dialog({ name: 'versions', titleKey: 'history.title', body: body, onClose: function () {
      state.serial += 1;
      if (watch) watch.disconnect();
    } });
  }

  window.__mdOpenVersionHistory = versionHistory;
})();
