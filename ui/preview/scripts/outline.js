// The sidebar and its views: the outline of the document's headings, the files around the document
// (folders and Markdown documents, drives, new documents and folders), recent documents grouped by
// local day, and favourite files and folders. The title bar's outline button and the outline key
// binding open and close it. The outline follows the document's content; the library views follow
// /_library and refresh on "library-changed" through window.__mdLibraryRefresh; the files view
// follows /_files while it is shown. Below them, the link slots of the maker's link service when one
// is configured.
(function () {
  'use strict';
  if (window.__mdExportStatic || window !== window.top || !document.getElementById('__md_titlebar')) return;
  var t = function (key, values) { return window.__t ? window.__t(key, values) : key; };
  var root = document.documentElement;
  // The chrome skeleton draws the frame when the sidebar was open; otherwise it is made here.
  var sidebar = document.getElementById('__md_sidebar');
  if (!sidebar) {
    sidebar = document.createElement('aside');
    sidebar.id = '__md_sidebar';
    sidebar.hidden = true;
    document.body.appendChild(sidebar);
  }
  sidebar.setAttribute('data-owner', 'outline');

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }
  function post(path, body) {
    var init = { method: 'POST', headers: {} };
    if (body !== undefined) {
      init.headers['content-type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    return fetch(path, init).then(function (response) { return response.json(); });
  }
  function postMessage(text) {
    if (window.ipc) window.ipc.postMessage(text);
  }
  function stored(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }
  function store(key, value) {
    try { localStorage.setItem(key, value); } catch (e) { /* storage unavailable */ }
  }
  function persist(patch) {
    if (typeof window.__mdUiPersist === 'function') window.__mdUiPersist(patch);
  }
  // Through the editing modes' door: unsaved text is saved before the document goes.
  function openDocument(path) { window.__mdUi.leave(function () { postMessage('open:' + path); }); }
  function pad(number) { return (number < 10 ? '0' : '') + number; }
  function localDay(date) { return date.getFullYear() + '-' + pad(date.getMonth() + 1) + '-' + pad(date.getDate()); }
  function dayLabel(day) {
    var now = new Date();
    var yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
    if (day === localDay(now)) return t('toc.today');
    if (day === localDay(yesterday)) return t('toc.yesterday');
    var parts = day.split('-');
    return t('toc.dateLabel', { month: String(parseInt(parts[1], 10)), day: String(parseInt(parts[2], 10)) });
  }
  function baseName(path) {
    var parts = String(path).split(/[\\/]/).filter(Boolean);
    return parts.length ? parts[parts.length - 1] : String(path);
  }

  function row(entry, actionTitle, action) {
    var item = el('div', '__md_lib_row' + (entry.exists ? '' : ' __md_lib_missing'));
    var name = el('span', '__md_lib_name', baseName(entry.path));
    item.title = entry.exists ? entry.path : entry.path + '\n' + t('toc.fileMissing');
    item.appendChild(name);
    var remove = el('button', '__md_lib_remove', '\u00d7');
    remove.type = 'button';
    remove.title = actionTitle;
    remove.addEventListener('click', function (event) {
      event.stopPropagation();
      action();
    });
    item.appendChild(remove);
    if (entry.exists) item.addEventListener('click', function () { openDocument(entry.path); });
    return item;
  }

  // History and this run's openings together, newest first, one row per document and day.
  function historyGroups(answer) {
    var seen = {};
    var entries = (answer.session || []).concat(answer.history || []).filter(function (entry) {
      var key = String(entry.path).toLowerCase() + '|' + localDay(new Date(entry.last_open * 1000));
      if (seen[key]) return false;
      seen[key] = true;
      return true;
    });
    entries.sort(function (a, b) { return b.last_open - a.last_open; });
    var groups = [];
    entries.forEach(function (entry) {
      var day = localDay(new Date(entry.last_open * 1000));
      if (!groups.length || groups[groups.length - 1].day !== day) groups.push({ day: day, entries: [] });
      groups[groups.length - 1].entries.push(entry);
    });
    return groups;
  }

  function historyView(answer) {
    var view = el('div', '__md_lib_history');
    var groups = historyGroups(answer);
    if (!groups.length) view.appendChild(el('div', '__md_lib_empty', t('toc.historyEmpty')));
    groups.forEach(function (group) {
      var head = el('div', '__md_lib_day');
      head.appendChild(el('span', '', dayLabel(group.day)));
      var clear = el('button', '__md_lib_clear', t('toc.clearThisDay'));
      clear.type = 'button';
      clear.addEventListener('click', function () {
        post('/_history/clear', { day: group.day }).then(function (reply) {
          if (reply.ok && window.__mdUi) window.__mdUi.toast(t('toast.historyCleared'));
        });
      });
      head.appendChild(clear);
      view.appendChild(head);
      group.entries.forEach(function (entry) {
        view.appendChild(row(entry, t('toc.removeHistory'), function () {
          post('/_history/remove', { path: entry.path, day: group.day });
        }));
      });
    });
    return view;
  }

  function favoritesView(answer) {
    var view = el('div', '__md_lib_favorites');
    var favorites = answer.favorites || [];
    if (!favorites.length) view.appendChild(el('div', '__md_lib_empty', t('toc.favoritesEmpty')));
    [['dir', 'toc.favDirs'], ['file', 'toc.favFiles']].forEach(function (kind) {
      var ofKind = favorites.filter(function (entry) { return entry.kind === kind[0]; });
      if (!ofKind.length) return;
      view.appendChild(el('div', '__md_lib_day', t(kind[1])));
      ofKind.forEach(function (entry) {
        view.appendChild(row(entry, t('sidebarMenu.unfavorite'), function () {
          post('/_favorite', { path: entry.path });
        }));
      });
    });
    return view;
  }

  // ---- files: one folder at a time, polled while shown so that changes on disk appear ----
  var FILES_POLL_MS = 3000;
  var files = { dir: '', listing: null, tag: '', error: '', creating: null };

  // One folder's listing and its tag. Given the tag of the listing shown, the answer is null while
  // that listing holds: a large folder is not sent again every few seconds.
  function listFolder(dir, knownTag) {
    var query = dir ? '?dir=' + encodeURIComponent(dir) : '';
    var headers = knownTag ? { 'If-None-Match': knownTag } : {};
    return fetch('/_files' + query, { cache: 'no-store', headers: headers }).then(function (response) {
      if (response.status === 304) return null;
      return response.json().then(function (answer) {
        if (!response.ok) throw new Error(answer.error || String(response.status));
        return { listing: answer, tag: response.headers.get('ETag') || '' };
      });
    });
  }

  // Each move to a folder makes the answers asked for before it stale, so a slow answer never takes
  // the view back to a folder the user has left.
  var filesMove = 0;

  // Shows a folder; an unchanged answer to a poll leaves the view alone, and so does a poll's answer
  // for a folder no longer shown.
  function showFolder(dir, poll) {
    if (!poll) filesMove++;
    var move = filesMove;
    return listFolder(dir, poll ? files.tag : '').then(function (answer) {
      if (move !== filesMove || (poll && dir !== files.dir)) return;
      var hadError = files.error;
      files.error = '';
      if (!answer || (answer.tag && answer.tag === files.tag)) {
        if (hadError) redraw('files');
        return;
      }
      files.dir = answer.listing.dir;
      files.listing = answer.listing;
      files.tag = answer.tag;
      redraw('files');
    }, function (failure) {
      if (move !== filesMove) return;
      files.error = t('toc.filesFailed', { msg: failure.message });
      redraw('files');
    });
  }

  function showDrives() {
    var move = ++filesMove;
    fetch('/_drives', { cache: 'no-store' }).then(function (response) { return response.json(); }).then(function (answer) {
      if (move !== filesMove) return;
      var drives = answer.entries || [];
      if (drives.length) {
        files.listing = { dir: '', parent: null, current_path: '', entries: drives };
        files.dir = '';
        files.tag = '';
        draw();
      } else {
        // Without drive letters the root folder stands at the top.
        showFolder(files.dir.charAt(0) === '/' ? '/' : files.dir.slice(0, 3));
      }
    });
  }

  function barButton(text, title, action) {
    var node = el('button', '', text);
    node.type = 'button';
    node.title = title;
    node.setAttribute('aria-label', title);
    node.addEventListener('click', action);
    return node;
  }

  function creationRow(kind) {
    var form = el('div', '__md_files_new');
    var input = el('input');
    input.type = 'text';
    input.spellcheck = false;
    input.placeholder = t(kind === 'dir' ? 'toc.newDirPlaceholder' : 'toc.newFilePlaceholder');
    input.addEventListener('keydown', function (event) {
      if (event.key === 'Escape') {
        files.creating = null;
        draw();
      }
      if (event.key !== 'Enter' || !input.value.trim() || !window.__mdUi) return;
      input.disabled = true;
      window.__mdUi.createMarkdownFile(files.dir, input.value.trim(), kind).then(function (path) {
        files.creating = null;
        files.tag = '';
        showFolder(files.dir);
        if (kind === 'file') openDocument(path);
      }, function (failure) {
        files.error = failure.message;
        input.disabled = false;
        draw();
      });
    });
    form.appendChild(input);
    setTimeout(function () { input.focus(); }, 0);
    return form;
  }

  // ---- the files view's order (folders always first) and row menu ----
  var SORT_KEY = 'quelto-files-sort';
  var sorting = (function () {
    var chosen = {};
    try { chosen = JSON.parse(localStorage.getItem(SORT_KEY) || '{}') || {}; } catch (e) { chosen = {}; }
    return { by: chosen.by === 'time' ? 'time' : 'name', descending: chosen.descending === true };
  })();

  function setSorting(change) {
    Object.keys(change).forEach(function (key) { sorting[key] = change[key]; });
    try { localStorage.setItem(SORT_KEY, JSON.stringify(sorting)); } catch (e) { /* storage unavailable */ }
    draw();
  }

  // The listing comes sorted by name; a time order keeps that order among equal times.
  function sortedEntries(entries) {
    function ordered(group) {
      var copy = group.slice();
      if (sorting.by === 'time') copy.sort(function (a, b) { return (a.mtime || 0) - (b.mtime || 0); });
      return sorting.descending ? copy.reverse() : copy;
    }
    return ordered(entries.filter(function (entry) { return entry.is_dir; }))
      .concat(ordered(entries.filter(function (entry) { return !entry.is_dir; })));
  }

  function sortMenu(anchor) {
    var box = anchor.getBoundingClientRect();
    window.__mdUi.menu([
      { key: 'toc.filesSortName', checked: sorting.by === 'name', run: function () { setSorting({ by: 'name' }); } },
      { key: 'toc.filesSortTime', checked: sorting.by === 'time', run: function () { setSorting({ by: 'time' }); } },
      '-',
      { key: 'toc.filesSortAsc', checked: !sorting.descending, run: function () { setSorting({ descending: false }); } },
      { key: 'toc.filesSortDesc', checked: sorting.descending, run: function () { setSorting({ descending: true }); } }
    ], box.left, box.bottom + 2);
  }

  function isFavorite(entry, kind) {
    return ((last && last.favorites) || []).some(function (favorite) {
      return favorite.kind === kind && favorite.path === entry.path;
    });
  }

  function say(text, kind) {
    if (window.__mdUi) window.__mdUi.toast(text, kind);
  }
  function sayFailure(failure) { say(t('common.operationFailed', { msg: failure.message }), 'error'); }

  function toggleFavorite(entry, kind) {
    post('/_favorite', { path: entry.path, kind: kind }).then(function (reply) {
      if (!reply.ok) throw new Error(reply.error || t('common.unknownError'));
      say(t(kind === 'dir' ? (reply.is_favorite ? 'toast.dirFavorited' : 'toast.dirUnfavorited')
        : (reply.is_favorite ? 'toast.favorited' : 'toast.unfavorited')));
      window.__mdLibraryRefresh();
    }).catch(sayFailure);
  }

  function copyPath(entry) {
    var copied = navigator.clipboard && navigator.clipboard.writeText
      ? navigator.clipboard.writeText(entry.path) : Promise.reject(new Error('no clipboard'));
    copied.then(function () { say(t(entry.is_dir ? 'toast.dirPathCopied' : 'toast.pathCopied')); }, sayFailure);
  }

  function rowMenuItems(entry) {
    var kind = entry.is_dir ? 'dir' : 'file';
    var favorite = isFavorite(entry, kind);
    var items = [];
    if (entry.is_dir) items.push({ key: 'sidebarMenu.enterDir', run: function () { showFolder(entry.path); } }, '-');
    items.push({
      key: entry.is_dir ? (favorite ? 'sidebarMenu.unfavoriteDir' : 'sidebarMenu.favoriteDir')
        : (favorite ? 'sidebarMenu.unfavorite' : 'sidebarMenu.favorite'),
      run: function () { toggleFavorite(entry, kind); }
    }, '-');
    if (window.ipc) {
      items.push({ key: 'fileMenu.reveal', run: function () { postMessage('reveal:' + entry.path); } });
      if (!entry.is_dir) items.push({ key: 'fileMenu.copyFile', run: function () {
        postMessage('copyfile:' + entry.path);
        say(t('toast.fileCopied'));
      } });
    }
    items.push({ key: 'sidebarMenu.copyPath', run: function () { copyPath(entry); } });
    return items;
  }

  function filesView() {
    var view = el('div', '__md_files');
    var listing = files.listing;
    var bar = el('div', '__md_files_bar');
    var where = el('span', '__md_files_dir', files.dir ? baseName(files.dir) : t('toc.drivesTitle'));
    where.title = files.dir;
    bar.appendChild(where);
    if (listing && listing.parent) bar.appendChild(barButton('\u2191', t('toc.filesUp'), function () { showFolder(listing.parent); }));
    bar.appendChild(barButton('\u2302', t('toc.drivesTitle'), showDrives));
    if (files.dir && window.__mdUi) bar.appendChild(barButton('\u21c5', t('toc.filesSort'), function (event) { sortMenu(event.currentTarget); }));
    if (files.dir) {
      bar.appendChild(barButton('+', t('toc.newFileTip'), function () { files.creating = 'file'; files.error = ''; draw(); }));
      bar.appendChild(barButton('\u229e', t('toc.newDirTip'), function () { files.creating = 'dir'; files.error = ''; draw(); }));
    }
    view.appendChild(bar);
    if (files.creating) view.appendChild(creationRow(files.creating));
    if (files.error) view.appendChild(el('div', '__md_files_error', files.error));
    if (!listing) return view;
    if (!listing.entries.length) view.appendChild(el('div', '__md_lib_empty', t('toc.filesEmpty')));
    // Drives (no folder shown) keep their letter order.
    (files.dir ? sortedEntries(listing.entries) : listing.entries).forEach(function (entry) {
      var item = el('div', '__md_files_row' + (entry.path === listing.current_path ? ' __md_files_current' : ''));
      if (entry.is_dir) item.setAttribute('data-dir', '');
      item.title = entry.path;
      item.appendChild(el('span', '__md_files_name', entry.name));
      item.addEventListener('click', function () {
        if (entry.is_dir) showFolder(entry.path);
        else openDocument(entry.path);
      });
      if (files.dir && window.__mdUi) item.addEventListener('contextmenu', function (event) {
        event.preventDefault();
        window.__mdUi.menu(rowMenuItems(entry), event.clientX, event.clientY);
      });
      view.appendChild(item);
    });
    return view;
  }

  setInterval(function () {
    if (shown === 'files' && files.dir && !document.hidden && !files.creating) showFolder(files.dir, true);
  }, FILES_POLL_MS);

  // ---- the outline: the document's headings, the one being read marked ----
  var HEADINGS = 'h1, h2, h3, h4, h5, h6';
  function outlined(heading) {
    return !heading.closest('[id^="__md_"]') && !heading.closest('.__md_fold_hidden') && heading.textContent.trim();
  }

  function headings() { return Array.prototype.filter.call(document.querySelectorAll(HEADINGS), outlined); }

  // The heading the reader chose in the outline stays the marked one while the page scrolls to it,
  // and after, until the reader scrolls on their own: near the end of a page a heading may never
  // reach the line that marks it, and among short sections another may pass it first.
  var chosen = null;
  function goTo(heading) {
    chosen = heading;
    if (typeof window.__mdScrollToElement === 'function') window.__mdScrollToElement(heading);
    else heading.scrollIntoView();
    markReading();
  }
  ['wheel', 'keydown', 'touchstart'].forEach(function (type) {
    window.addEventListener(type, function () { chosen = null; }, { capture: true, passive: true });
  });
  window.addEventListener('mousedown', function (event) {
    if (!sidebar.contains(event.target)) chosen = null;  // the scroll bar, the page: the reader's own move
  }, { capture: true, passive: true });

  var outlineRows = [];
  var outlineNav = null;
  var outlineTop = 6;  // the highest level among the headings: it takes no indent

  function levelOf(heading) { return Number(heading.tagName.charAt(1)); }
  function indent(item, level) { item.style.paddingLeft = (12 + Math.max(0, level - outlineTop) * 14) + 'px'; }

  function link(item, heading) { if (heading.id) item.href = '#' + encodeURIComponent(heading.id); }

  function addOutlineRows(found) {
    found.forEach(function (heading) {
      var level = levelOf(heading);
      var item = el('a', '__md_toc_item', heading.textContent.trim());
      item.setAttribute('data-level', String(level));
      indent(item, level);
      link(item, heading);
      item.title = item.textContent;
      item.addEventListener('click', function (event) {
        event.preventDefault();
        goTo(heading);
      });
      outlineNav.appendChild(item);
      outlineRows.push({ heading: heading, item: item });
    });
  }

  function topLevel(found, top) {
    return found.reduce(function (level, heading) { return Math.min(level, levelOf(heading)); }, top);
  }

  // A windowed body's headings come from the server's list of them all: the page holds few.
  function windowed() {
    var body = window.__mdWindowed;
    return body && body.headings().length ? body : null;
  }

  function goToLine(row) {
    chosen = row;
    window.__mdWindowed.reveal(row.line).then(function (block) {
      if (!block || chosen !== row) return;
      if (typeof window.__mdScrollToElement === 'function') window.__mdScrollToElement(block, true);
      else block.scrollIntoView();
      markReading();
    });
  }

  function addWindowedRows(list) {
    list.forEach(function (entry) {
      var item = el('a', '__md_toc_item', entry.text.trim());
      var row = { line: entry.line, item: item };
      item.setAttribute('data-level', String(entry.level));
      indent(item, entry.level);
      item.title = item.textContent;
      item.addEventListener('click', function (event) {
        event.preventDefault();
        goToLine(row);
      });
      outlineNav.appendChild(item);
      outlineRows.push(row);
    });
  }

  function outlineView() {
    var body = windowed();
    var found = body ? body.headings().filter(function (entry) { return entry.text.trim(); }) : headings();
    outlineNav = el('nav', '__md_toc');
    outlineRows = [];
    if (!found.length) outlineNav.appendChild(el('div', '__md_lib_empty', t('toc.empty')));
    outlineTop = found.reduce(function (level, heading) { return Math.min(level, body ? heading.level : levelOf(heading)); }, 6);
    if (body) addWindowedRows(found);
    else addOutlineRows(found);
    markReading();
    return outlineNav;
  }
  if (window.__mdWindowed) window.__mdBodyComplete.then(function () { redraw('toc'); });

  // The later part of a large page adds its headings to the outline shown, after the others.
  function outlineAppended(event) {
    if (event.remapped) redraw('toc');  // a windowed body's list of headings after a change
    if (event.windowed || !isOpen() || shown !== 'toc' || !outlineNav || !window.__mdUi) return;
    if (event.headingsRenamed) outlineRows.forEach(function (row) { link(row.item, row.heading); });
    var found = window.__mdUi.updated(event, HEADINGS).filter(outlined);
    if (!found.length) return;
    var empty = outlineNav.querySelector('.__md_lib_empty');
    if (empty) outlineNav.removeChild(empty);
    // A higher level than any before takes the indent off the rows already shown, as it would have.
    var top = topLevel(found, outlineTop);
    if (top < outlineTop) {
      outlineTop = top;
      outlineRows.forEach(function (row) { indent(row.item, levelOf(row.heading)); });
    }
    addOutlineRows(found);
  }

  // The heading being read: the last one above the upper third of the window; at the end of the
  // page, where the last headings can rise no further, the last one in the window. Headings stand in
  // document order, so their tops rise: a search by halves reads a dozen of them, where reading each
  // could lay out the part of a long page that holds it. Folded-away headings have no box.
  var markedRow = null;
  // In a windowed body: the last row at or above the line read.
  function windowedReading(atEnd) {
    var line = windowed().lineAt(atEnd ? window.innerHeight - 1 : window.innerHeight / 3);
    var current = null;
    for (var low = 0, high = outlineRows.length - 1; low <= high && line !== null;) {
      var middle = (low + high) >> 1;
      if (outlineRows[middle].line <= line) { current = outlineRows[middle]; low = middle + 1; } else high = middle - 1;
    }
    return current;
  }
  function markReading() {
    if (outlineRows.length && !outlineRows[0].heading) {
      mark(windowedReading(window.scrollY + window.innerHeight >= root.scrollHeight - 2));
      return;
    }
    var atEnd = window.scrollY + window.innerHeight >= root.scrollHeight - 2;
    var line = atEnd ? window.innerHeight - 1 : window.innerHeight / 3;
    var current = null;
    for (var low = 0, high = outlineRows.length - 1; low <= high;) {
      var middle = (low + high) >> 1;
      var probe = middle;
      while (probe <= high && !outlineRows[probe].heading.getClientRects().length) probe++;
      if (probe <= high && outlineRows[probe].heading.getBoundingClientRect().top <= line) {
        current = outlineRows[probe];
        low = probe + 1;
      } else {
        high = middle - 1;
      }
    }
    if (chosen) current = outlineRows.filter(function (row) { return row.heading === chosen; })[0] || current;
    mark(current);
  }
  function mark(current) {
    if (chosen && !chosen.heading && chosen.item) current = chosen;
    if (current !== markedRow) {
      if (markedRow) markedRow.item.classList.remove('__md_toc_current');
      if (current) current.item.classList.add('__md_toc_current');
      markedRow = current;
    }
    if (current) keepInSight(current.item);
  }

  // The mark stays in the sidebar's sight as the reader moves (the window may have become lower
  // meanwhile): a row out of it comes back to the middle of the list, the page itself unmoved.
  function keepInSight(item) {
    var box = item.getBoundingClientRect();
    var view = body.getBoundingClientRect();
    if (!view.height || (box.top >= view.top && box.bottom <= view.bottom)) return;
    body.scrollTop += box.top - view.top - (view.height - box.height) / 2;
  }
  var marking = 0;
  window.addEventListener('scroll', function () {
    if (shown !== 'toc' || !isOpen() || marking) return;
    marking = requestAnimationFrame(function () { marking = 0; markReading(); });
  }, { passive: true });
  window.addEventListener('md-content-updated', function (event) {
    if (event.appended) outlineAppended(event);
    else if (!window.__mdUi || window.__mdUi.headingsUpdated(event)) redraw('toc');
  });

  var panel = el('div', '__md_lib');
  var tabs = el('div', '__md_lib_tabs');
  var body = el('div', '__md_lib_body');
  var VIEWS = [['toc', 'toc.title'], ['files', 'toc.tabFiles'], ['history', 'toc.tabHistory'], ['favorites', 'toc.tabFavorites']];
  var settings = window.__mdUiSettings || {};
  var shown = stored('quelto-toc-tab') || settings.toc_tab || (window.__mdFolderMode ? 'files' : 'toc');
  if (!VIEWS.some(function (spec) { return spec[0] === shown; })) shown = 'toc';
  var last = null;
  VIEWS.forEach(function (spec) {
    var tab = el('button', '__md_lib_tab', t(spec[1]));
    tab.type = 'button';
    tab.setAttribute('data-view', spec[0]);
    tab.addEventListener('click', function () {
      shown = spec[0];
      store('quelto-toc-tab', shown);
      persist({ toc_tab: shown });
      if (shown === 'files' && !files.listing) showFolder('');
      draw();
    });
    tabs.appendChild(tab);
  });
  if (shown === 'files') showFolder('');
  panel.appendChild(tabs);
  panel.appendChild(body);
  sidebar.appendChild(panel);

  function draw() {
    Array.prototype.forEach.call(tabs.children, function (tab) {
      tab.classList.toggle('__md_lib_tab_active', tab.getAttribute('data-view') === shown);
    });
    body.textContent = '';
    if (shown === 'toc') {
      body.appendChild(outlineView());
      if (markedRow) keepInSight(markedRow.item);
    } else if (shown === 'files') body.appendChild(filesView());
    else if (last) body.appendChild(shown === 'history' ? historyView(last) : favoritesView(last));
  }

  // News for some views redraws the sidebar only when it is open on one of them (opening it draws
  // anew): the outline of a long page walks thousands of headings and lays the page out to mark the
  // one being read, which a page whose sidebar is closed, or shows another view, need not pay each
  // time a document is opened or a tab shown.
  function redraw() {
    if (isOpen() && Array.prototype.indexOf.call(arguments, shown) >= 0) draw();
  }

  // ---- link slots: a few web links from the maker's link service, when one is configured ----
  var LINK_BASE = '{{AD_LINK_BASE}}';
  var MAX_LINK_SLOTS = 3;
  var WEB_ADDRESS = /^https?:\/\//i;

  function showLinkSlots(list) {
    var slots = (Array.isArray(list) ? list : []).filter(function (slot) {
      return slot && typeof slot.text === 'string' && slot.text.trim() && typeof slot.url === 'string' &&
        WEB_ADDRESS.test(slot.url);
    }).slice(0, MAX_LINK_SLOTS);
    if (!slots.length) return;
    var box = el('div', '__md_link_slots');
    slots.forEach(function (slot) {
      var link = el('a', '__md_link_slot', slot.text.trim());
      link.href = slot.url;
      link.title = slot.url;
      link.target = '_blank';
      link.rel = 'noopener noreferrer';
      link.addEventListener('click', function (event) {
        if (!window.ipc) return;  // a page outside the application opens it itself
        event.preventDefault();
        postMessage('external:' + slot.url);
      });
      box.appendChild(link);
    });
    panel.appendChild(box);
  }

  // A failed fetch or an answer of another shape shows no slots.
  if (WEB_ADDRESS.test(LINK_BASE)) {
    fetch(LINK_BASE.replace(/\/+$/, '') + '/link', { credentials: 'omit', cache: 'no-store', referrerPolicy: 'no-referrer' })
      .then(function (response) { return response.ok ? response.json() : []; })
      .then(showLinkSlots, function () { /* no slots */ });
  }

  var pending = null;
  window.__mdLibraryRefresh = function () {
    if (pending) return pending;
    pending = fetch('/_library', { cache: 'no-store' })
      .then(function (response) { return response.json(); })
      .then(function (answer) {
        last = answer;
        redraw('history', 'favorites');
      }, function () { /* the next "library-changed" tries again */ })
      .then(function () { pending = null; });
    return pending;
  };
  window.__mdLibraryRefresh();

  // ---- opening and closing: the title bar's button and the outline key binding ----
  var toggle = el('button', '__md_tb_btn');
  toggle.id = '__md_tb_toc';
  toggle.type = 'button';
  toggle.tabIndex = -1;
  toggle.innerHTML = '<svg viewBox="0 0 10 10"><path d="M0 1.5h10M0 5h10M0 8.5h10"/></svg>';
  var titlebar = document.getElementById('__md_titlebar');
  titlebar.insertBefore(toggle, titlebar.firstChild);

  function isOpen() { return root.classList.contains('__md_sidebar_open'); }

  function showOpen(open) {
    root.classList.toggle('__md_sidebar_open', open);
    sidebar.hidden = !open;
    toggle.setAttribute('aria-pressed', open ? 'true' : 'false');
    var key = open ? 'toc.collapse' : 'toc.expand';
    if (window.__mdTranslated) window.__mdTranslated(toggle, 'title', key);
    else toggle.title = t(key);
    if (open) draw();
  }

  function setOpen(open) {
    showOpen(open);
    store('quelto-toc-visible', open ? '1' : '0');
    persist({ toc_visible: open });
  }
  window.__mdToggleSidebar = function () { setOpen(!isOpen()); };

  toggle.addEventListener('click', window.__mdToggleSidebar);
  document.addEventListener('keydown', function (event) {
    var ui = window.__mdUi;
    if (event.defaultPrevented || !ui || !ui.matches(ui.binding('tocToggle'), event)) return;
    event.preventDefault();
    window.__mdToggleSidebar();
  });
  showOpen(isOpen());
})();
