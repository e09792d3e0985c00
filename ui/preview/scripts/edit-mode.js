// Split source editing (F3): the Markdown source in the editor component beside a preview frame of
// the same tab. The preview follows the text block by block through /_edit/render; the two panes
// scroll together by source line; Ctrl+S saves, and leaving saves what is not saved yet.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic) return;

  // Inside the preview frame F3 reaches this page's own editor, which owns the frame.
  if (window !== window.top) {
    window.__mdEnterSplitEdit = function () {
      try { if (window.parent.__mdEnterSplitEdit) window.parent.__mdEnterSplitEdit(); } catch (e) { /* another origin */ }
    };
    return;
  }

  var HUGE_TEXT = 262144;       // characters above which the preview waits longer between updates
  var HUGE_PREVIEW_DELAY = 400; // ms after the last key before the preview of a huge text is updated
  var SCROLL_QUIET = 150;       // ms in which the other pane's scroll events are its echo

  var session = null;    // the open split view
  var entering = null;   // the promise of an entry under way
  var kept = null;       // { text, history } of the last session, for Ctrl+Z after re-entering

  function t(key, values) { return ui.t(key, values); }

  // ---- the editor's scripts: the library first, the component second ----
  function loadScript(url) {
    return new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = url;
      script.onload = resolve;
      script.onerror = function () { reject(new Error(url)); };
      document.head.appendChild(script);
    });
  }

  var editorScripts = null;
  function loadEditorScripts() {
    if (window.QueltoEditor) return Promise.resolve();
    if (!editorScripts) {
      var version = encodeURIComponent(String(window.__mdEditorJsVersion || ''));
      var component = window.__mdEditorJsUrl || '/_editorjs/editor.js';
      editorScripts = (window.__cm6 ? Promise.resolve() : loadScript('/_editorjs/cm6.js?v=' + version))
        .then(function () { return loadScript(component + '?v=' + version); })
        .catch(function (error) { editorScripts = null; throw error; });
    }
    return editorScripts;
  }

  function readContent() {
    return fetch('/_edit/content', { cache: 'no-store' }).then(ui.jsonAnswer).then(function (answer) {
      if (typeof answer.content !== 'string') throw new Error(answer.error || 'no content');
      return answer;
    });
  }

  function readSnippets() {
    return fetch('/_edit/config', { cache: 'no-store' }).then(ui.jsonAnswer)
      .then(function (answer) { return answer.snippets && typeof answer.snippets === 'object' ? answer.snippets : {}; })
      .catch(function () { return {}; });
  }

  function theme() { return window.__isThemeDark() ? 'dark' : 'light'; }

  function swapped() {
    try { return localStorage.getItem('mdEditSwapped') === '1'; } catch (e) { return false; }
  }

  // ---- layout ----
  function buildLayout() {
    var root = ui.el('div');
    root.id = '__md_split';
    if (swapped()) root.classList.add('__md_split_swapped');
    var editorPane = ui.el('div');
    editorPane.id = '__md_split_editor';
    var divider = ui.el('div');
    divider.id = '__md_split_divider';
    var previewPane = ui.el('div');
    previewPane.id = '__md_split_preview';
    var frame = document.createElement('iframe');
    frame.id = '__md_split_frame';
    frame.src = '/?tab=' + encodeURIComponent(String(window.__MD_TAB || '')) + '&edit-preview';
    previewPane.appendChild(frame);
    var bar = ui.el('div');
    bar.id = '__md_split_bar';
    var save = ui.label(ui.button('__md_split_save'), 'editMode.save');
    var exit = ui.label(ui.button('__md_split_exit'), 'editMode.exitMode');
    bar.appendChild(save);
    bar.appendChild(exit);
    editorPane.appendChild(bar);
    var host = ui.el('div');
    host.id = '__md_split_host';
    editorPane.appendChild(host);
    root.appendChild(editorPane);
    root.appendChild(divider);
    root.appendChild(previewPane);
    document.body.appendChild(root);
    return { root: root, host: host, frame: frame, divider: divider, save: save, exit: exit };
  }

  function dragDivider(layout, onResized) {
    layout.divider.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      layout.divider.setPointerCapture(event.pointerId);
      var move = function (moved) {
        var share = Math.min(0.85, Math.max(0.15, moved.clientX / window.innerWidth));
        if (layout.root.classList.contains('__md_split_swapped')) share = 1 - share;
        layout.root.style.setProperty('--md-split-share', (share * 100).toFixed(2) + '%');
      };
      var up = function () {
        layout.divider.removeEventListener('pointermove', move);
        layout.divider.removeEventListener('pointerup', up);
        onResized();
      };
      layout.divider.addEventListener('pointermove', move);
      layout.divider.addEventListener('pointerup', up);
    });
  }

  // ---- the preview frame ----
  function frameWindow(s) {
    try { return s.layout.frame.contentWindow; } catch (e) { return null; }
  }

  function frameReady(s) {
    var win = frameWindow(s);
    return !!(win && typeof win.__mdShowLines === 'function' && win.document.readyState !== 'loading');
  }

  // The frame's blocks with a source line, in document order, which is line and position order once
  // the footnotes (gathered at the end from anywhere) are left out. Kept until the frame's content
  // changes: a large document has hundreds of thousands, and every scroll of the preview asks.
  function previewBlocks(s, win) {
    if (!s.previewBlocks) {
      s.previewBlocks = win.document.querySelectorAll('[data-md-line]:not([data-md-line="0"]):not(.md-footnotes [data-md-line])');
    }
    return s.previewBlocks;
  }

  function blockLine(el) { return parseInt(el.getAttribute('data-md-line'), 10); }

  // The index of the last block for which `before` holds, -1 for none (`before` holds for a start of
  // the list). A binary search: a long document has thousands of blocks, and this runs on every update.
  function lastBlock(blocks, before) {
    var low = 0;
    var high = blocks.length;
    while (low < high) {
      var middle = (low + high) >> 1;
      if (before(blocks[middle])) low = middle + 1;
      else high = middle;
    }
    return low - 1;
  }

  // Scrolls the preview so that the source line stands at its top, between the blocks around it.
  function previewFollow(s, line) {
    var win = frameWindow(s);
    if (!win || !frameReady(s)) return;
    var blocks = previewBlocks(s, win);
    var at = lastBlock(blocks, function (el) { return blockLine(el) <= line; });
    var before = at >= 0 ? blocks[at] : null;
    var after = at + 1 < blocks.length ? blocks[at + 1] : null;
    var y = 0;
    if (before) {
      var top = before.getBoundingClientRect().top + win.scrollY;
      var end = after ? after.getBoundingClientRect().top + win.scrollY : top + before.offsetHeight;
      var span = after ? blockLine(after) - blockLine(before) : 1;
      y = top + (end - top) * Math.min(1, (line - blockLine(before)) / span);
    }
    s.previewQuietUntil = Date.now() + SCROLL_QUIET;
    win.scrollTo(0, Math.max(0, y - 8));
  }

  // The source line at the top of the preview, with its fraction towards the next block.
  function editorFollow(s) {
    var win = frameWindow(s);
    if (!win || !s.editor) return;
    var blocks = previewBlocks(s, win);
    var at = lastBlock(blocks, function (el) { return el.getBoundingClientRect().top <= 8; });
    if (at < 0) { s.editorQuietUntil = Date.now() + SCROLL_QUIET; s.editor.scrollToTop(0); return; }
    var before = { line: blockLine(blocks[at]), top: blocks[at].getBoundingClientRect().top };
    var after = at + 1 < blocks.length ?
      { line: blockLine(blocks[at + 1]), top: blocks[at + 1].getBoundingClientRect().top } : null;
    var k = s.editor.getLineTop(1);
    var from = s.editor.getLineTop(before.line);
    var to = after ? s.editor.getLineTop(after.line) : from;
    var height = after ? after.top - before.top : 1;
    var fraction = after && height > 0 ? Math.min(1, (8 - before.top) / height) : 0;
    s.editorQuietUntil = Date.now() + SCROLL_QUIET;
    s.editor.scrollToTop(from + (to - from) * fraction - k);
  }

  function watchFrame(s) {
    s.layout.frame.addEventListener('load', function () {
      var win = frameWindow(s);
      if (!win) return;
      s.previewBlocks = null;
      win.addEventListener('md-content-updated', function () { s.previewBlocks = null; });
      // The frame's own ways out (its browser menu, a reload key) reach the door as the page's do.
      win.document.addEventListener('contextmenu', function (event) { event.preventDefault(); });
      kit.guardBrowserKeys(win);
      win.addEventListener('scroll', function () {
        if (Date.now() < s.previewQuietUntil || s !== session) return;
        editorFollow(s);
      }, { passive: true });
      // The frame shows the disk text; the editor may already hold more.
      if (typeof win.__mdSetShownSource === 'function') win.__mdSetShownSource(s.saved);
      // A large body is still coming in: the preview shows what it can of the place at once, and the
      // update (which waits for the whole body) follows the editor again.
      previewFollow(s, s.editor.getTopVisibleLine());
      updatePreview(s);
    });
  }

  // One update at a time; a text that changed meanwhile is shown next.
  function updatePreview(s) {
    cancelPreview(s);
    if (s.previewBusy || !frameReady(s)) { s.previewAgain = true; return; }
    var revision = s.editor.getRevision();
    var win = frameWindow(s);
    s.previewBusy = true;
    s.previewAgain = false;
    // As lines: a changed block is rendered from its own lines and what it reads elsewhere, not from
    // the whole text copied into every request.
    win.__mdShowLines(s.editor.getLines()).catch(function () { return false; }).then(function () {
      s.previewBusy = false;
      if (s !== session) return;
      previewFollow(s, s.editor.getTopVisibleLine());
      if (s.previewAgain || s.editor.getRevision() !== revision) updatePreview(s);
    });
  }

  function schedulePreview(s) {
    var huge = s.editor.getLength() > HUGE_TEXT;
    if (huge && !s.hugeNoticeShown) {
      s.hugeNoticeShown = true;
      ui.toast(t('editMode.hugeDocNotice'));
    }
    cancelPreview(s);
    if (huge) {
      s.previewTimer = setTimeout(function () { updatePreview(s); }, HUGE_PREVIEW_DELAY);
      return;
    }
    // Right after the frame that shows the key (a task queued from the frame's callback runs once it
    // is painted): the preview follows at once, and typing never waits on it.
    s.previewFrame = requestAnimationFrame(function () {
      s.previewFrame = 0;
      s.previewTimer = setTimeout(function () { updatePreview(s); }, 0);
    });
  }

  function cancelPreview(s) {
    cancelAnimationFrame(s.previewFrame);
    clearTimeout(s.previewTimer);
    s.previewFrame = 0;
    s.previewTimer = 0;
  }

  // ---- saving ----
  // The save request of both editing modes; resolves to the route's answer.
  function postSave(text, path, options) {
    var body = { content: text, manual: !!options.manual, final: !!options.final };
    if (path) body.path = path;
    return fetch('/_edit/save', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      // A Blob body: the browser copies a long text body on this thread, which holds up the page.
      body: new Blob([JSON.stringify(body)]),
      keepalive: !!options.keepalive && text.length < 60000  // the browser's limit for a request that outlives the page
    }).then(ui.jsonAnswer);
  }

  // The host hears of every paste into an editor of either mode; the paste itself is the page's.
  function notePaste() {
    if (window.ipc) window.ipc.postMessage('native-paste');
  }

  function stampOf(answer) {
    return answer.mtime != null && answer.size != null ? { mtime: answer.mtime, size: answer.size } : null;
  }

  // The file's answer from /_edit/content when its text changed on disk since the editor took it;
  // null when it did not, or when that cannot be told (a live session's text, a read that failed).
  // The file as the editor last read or wrote it is answered "same", without its text.
  function outsideChange(s) {
    var stamp = s.stamp;
    var query = stamp ? '?expect_mtime=' + stamp.mtime + '&expect_size=' + stamp.size : '';
    return fetch('/_edit/content' + query, { cache: 'no-store' }).then(ui.jsonAnswer).then(function (answer) {
      if (answer.error) s.gone = true;
      if (answer.same || answer.live || typeof answer.content !== 'string') return null;
      s.gone = false;
      if (answer.content !== s.disk) return answer;
      s.stamp = stampOf(answer);
      return null;
    }, function () { return null; });
  }

  // Resolves true once the text is on disk, with the line ends the file had. `final` marks the last
  // save of the session. Saves run one after another; a file changed on disk meanwhile is not written
  // over before the writer has chosen (the save then resolves false and the choice acts by itself).
  function save(s, options) {
    if (s.switched) return Promise.resolve(failed(s, t('liveEdit.saveCancelledDocSwitch')));
    if (s.cancelled || kit.askingAboutOutside()) return asking(s);
    s.saving = s.saving.then(function () {
      if (s.cancelled || kit.askingAboutOutside()) return asking(s);
      return outsideChange(s).then(function (theirs) {
        if (!theirs) return write(s, options);
        // Nothing of the writer's would be written over: the editor takes the file's text.
        if (!dirty(s)) {
          takeDisk(s, theirs);
          return true;
        }
        askAboutOutside(s, theirs);
        return asking(s);
      });
    });
    return s.saving;
  }

  // A save that waits on the writer's answer about the file: no failure to tell.
  function asking(s) {
    s.failure = null;
    return Promise.resolve(false);
  }

  function write(s, options) {
    var value = s.editor.getValue();
    var text = window.__mdLineEnds.restore(s.disk, value);
    return postSave(text, s.path, options).then(function (answer) {
      if (answer.ok) {
        s.disk = text;
        s.saved = value;
        s.stamp = stampOf(answer);
        s.failure = null;
        s.gone = false;
        if (options.manual) ui.toast(t('editMode.saved'), 'success', 1500);
        return true;
      }
      return failed(s, answer.switched ? t('liveEdit.saveCancelledDocSwitch') : ui.errorText(answer.error));
    }, function (error) {
      return failed(s, String((error && error.message) || error));
    });
  }

  function failed(s, why) {
    s.failure = why;
    ui.toast(t('editMode.saveFailed', { msg: why }), 'error');
    return false;
  }

  function dirty(s) { return !!s.editor && s.editor.getValue() !== s.saved; }

  // The file's text in the editor, as one undo step: Ctrl+Z brings the writer's text back.
  function takeDisk(s, answer) {
    s.disk = answer.content;
    s.stamp = stampOf(answer);
    s.editor.setValue(answer.content);
    s.saved = s.editor.getValue();
  }

  // ---- a file changed on disk under unsaved text ----
  // The writer keeps their text (saved over the file's) or takes the file's (theirs stays in the
  // editor's undo); what waited on the answer (a close, a link) goes on once nothing is left unsaved.
  function askAboutOutside(s, theirs) {
    kit.askAboutOutside({
      theirs: theirs.content, mine: s.editor.getValue(),
      takeTheirs: function () {
        if (s.cancelled || !s.editor) return;
        takeDisk(s, theirs);
        kit.afterAnswer(s, true);
      },
      keepMine: function () {
        s.saving = s.saving.then(function () { return s.cancelled ? false : write(s, { manual: true }); });
        s.saving.then(function (saved) { kit.afterAnswer(s, saved); });
      },
      dismissed: function () { kit.afterAnswer(s, false); }
    });
  }

  // ---- find and replace over the source while the split view is open ----
  function findTarget() {
    var s = session;
    if (!s || !s.editor) return null;
    return {
      text: s.editor.getValue(),
      cursor: s.editor.getSelectionRange().start,
      show: function (start, end) {
        s.editor.showFindMatch(start, end);
        var line = s.editor.getValue().slice(0, start).split('\n').length;
        var top = s.editor.getTopVisibleLine();
        var rows = Math.max(1, Math.floor(s.editor.getClientHeight() / s.editor.getLineHeight()) - 2);
        if (line < top || line > top + rows) s.editor.scrollToLine(Math.max(1, line - 3));
      },
      clear: function () { s.editor.clearFindMatch(); },
      // A replaced text is saved as any other edit; the cursor stays where it was.
      replace: function (text) {
        var at = s.editor.getSelectionRange().start;
        s.editor.setValue(text);
        s.editor.setSelectionRange(Math.min(at, text.length));
      }
    };
  }

  // ---- entering and leaving ----
  function enter() {
    if (session) return Promise.resolve(true);
    if (entering) return entering;
    entering = loadEditing().then(function (loaded) {
      if (loaded) open(loaded.answer, loaded.snippets);
      entering = null;
      return !!loaded;
    });
    return entering;
  }

  // The editor's scripts, the document text and the snippets, with a notice while they load; null,
  // after a notice of the error, when one of them fails.
  function loadEditing() {
    var toast = ui.toast(t('editjs.loading'));
    return Promise.all([loadEditorScripts(), readContent(), readSnippets()]).then(function (parts) {
      toast.close();
      return { answer: parts[1], snippets: parts[2] };
    }, function (error) {
      toast.close();
      ui.toast(t('editMode.loadFailed', { msg: String((error && error.message) || error) }), 'error');
      return null;
    });
  }

  function topReadingLine() {
    var blocks = document.querySelectorAll('[data-md-line]');
    var top = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--md-titlebar-h')) || 0;
    for (var i = 0; i < blocks.length; i++) {
      if (blocks[i].getBoundingClientRect().bottom > top) return parseInt(blocks[i].getAttribute('data-md-line'), 10) || 1;
    }
    return 1;
  }

  function open(answer, snippets) {
    var startLine = topReadingLine();
    var layout = buildLayout();
    // `disk` is the file's text as last read or written, its line ends kept; `saved` the editor's
    // text of it (the editor works in line feeds); `stamp` what the server answers "same" to.
    var s = {
      layout: layout, path: answer.path || '', disk: answer.content, saved: null, stamp: stampOf(answer),
      failure: null, afterChoice: null, gone: false, switched: false,
      saving: Promise.resolve(true), previewFrame: 0, previewTimer: 0, previewBusy: false, previewAgain: false, previewQuietUntil: 0,
      previewBlocks: null,
      editorQuietUntil: 0, cancelled: false, closing: false, hugeNoticeShown: false, editor: null, readingScroll: window.scrollY
    };
    session = s;
    document.documentElement.classList.add('__md_split_on');  // hides the reading view's blocks
    var history = kept && kept.text === answer.content ? kept.history : null;
    s.editor = window.QueltoEditor.create(layout.host, {
      content: answer.content,
      snippets: snippets,
      theme: theme(),
      initialHistory: history || undefined,
      i18n: t,
      onSave: function () { return save(s, { manual: true }); },
      onChange: function () { schedulePreview(s); },
      onScroll: function (line) {
        if (Date.now() < s.editorQuietUntil) return;
        previewFollow(s, line);
      }
    });
    s.saved = s.editor.getValue();
    if (startLine > 1) s.editor.scrollToLine(startLine);
    watchFrame(s);
    // A pane that changes size moves every line: the editor measures again.
    s.onResize = function () { if (s.editor) s.editor.refreshLineMetrics(); };
    dragDivider(layout, s.onResize);
    layout.host.addEventListener('paste', notePaste);
    layout.save.addEventListener('click', function () { save(s, { manual: true }); });
    layout.exit.addEventListener('click', function () { leave(); });
    // The browser's own menu would offer its reload and back, past the door: the panes have none.
    layout.root.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    s.dropLayer = ui.pushLayer(function () { leave(); });
    s.themeWatch = new MutationObserver(function () { if (s.editor) s.editor.setTheme(theme()); });
    s.themeWatch.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    window.addEventListener('resize', s.onResize);
    if (typeof window.__mdTabEditing === 'function') window.__mdTabEditing(true);
    // The disk text is kept as a version before the first edit.
    fetch('/_versions/checkpoint', { method: 'POST' }).catch(function () {});
    // Find and replace work on the source while the view is open.
    window.__mdFindTarget = findTarget;
    if (typeof window.__mdCloseFind === 'function') window.__mdCloseFind();
  }

  // Saves what is not saved (through the door, which keeps the view open when it cannot), closes the
  // view and brings the reading view up to the text on disk.
  function leave() {
    var s = session;
    if (!s) return Promise.resolve(true);
    return window.__mdEditDoor(function () {
      if (s !== session) return;
      var text = s.saved;
      close(s);
      fetch('/_edit/prepare-render', { method: 'POST' }).catch(function () {}).then(function () {
        var shown = typeof window.__mdShowText === 'function' ? window.__mdShowText(text) : Promise.resolve(false);
        shown.then(function (done) { if (!done && window.__mdNormalExternalRefresh) window.__mdNormalExternalRefresh(); });
      });
    });
  }

  // What the door asks of the open view.
  function flush() {
    var s = session;
    if (s.cancelled || !dirty(s)) return true;
    // The tab or window may wait for this save: the preview, which shows the editor's text already, is
    // not drawn again for the save's echo (a large text would hold the page's thread, and the answer).
    s.closing = true;
    return save(s, { final: true, keepalive: true }).then(function (saved) {
      s.closing = false;
      return saved;
    });
  }

  function close(s) {
    cancelPreview(s);
    kept = { text: s.disk, history: s.editor.getHistoryJSON() };
    if (typeof window.__mdCloseFind === 'function') window.__mdCloseFind();
    delete window.__mdFindTarget;
    s.editor.destroy();
    s.editor = null;
    s.dropLayer();
    s.themeWatch.disconnect();
    window.removeEventListener('resize', s.onResize);
    s.layout.root.parentNode.removeChild(s.layout.root);
    document.documentElement.classList.remove('__md_split_on');
    window.scrollTo(0, s.readingScroll);  // the hidden blocks took the reading position along
    session = null;
    if (typeof window.__mdTabEditing === 'function') window.__mdTabEditing(false);
  }

  // ---- what the page and the host call ----
  // The in-place editing of the same bundle opens the same editor on the same text, leaves this view
  // before it opens, and registers itself as `inPlace` (active, leave, flush, unsaved, pageEvent and
  // what the door asks of a mode, as `split` here): the hooks
  // below serve whichever of the two modes is open.
  var kit = window.__mdEditorKit = {
    loadEditing: loadEditing, postSave: postSave, theme: theme, notePaste: notePaste,
    leaveSplit: function () { return session ? leave() : true; },
    split: {
      active: function () { return !!session; },
      flush: flush,
      failure: function () { return session.failure; },
      bytes: function () { return window.__mdLineEnds.restore(session.disk, session.editor.getValue()); },
      discard: function () { session.cancelled = true; },
      afterChoice: function (then) { session.afterChoice = then; }
    },
    inPlace: null
  };

  function inPlaceOpen() { return kit.inPlace && kit.inPlace.active() ? kit.inPlace : null; }

  window.__mdEnterSplitEdit = function () {
    var other = inPlaceOpen();
    if (other) return other.leave().then(function (left) { return left && enter(); });
    return session ? leave() : enter();
  };
  window.__mdEditingActive = function () { return !!session || !!inPlaceOpen(); };
  window.__mdEditFlush = function () {
    var other = inPlaceOpen();
    if (other) return other.flush();
    return session ? flush() : undefined;
  };

  // Closing the window over unsaved text (of either mode) is refused at first: the host then closes it
  // as its close button does, once the text is written. The page's own navigations (announced by the navigation
  // event, which comes before) go ahead.
  var navigatingItself = false;
  if (window.navigation) {
    window.navigation.addEventListener('navigate', function () {
      navigatingItself = true;
      setTimeout(function () { navigatingItself = false; }, 0);
    });
  }
  window.addEventListener('beforeunload', function (event) {
    var other = inPlaceOpen();
    var s = session;
    var unsaved = other ? other.unsaved() : !!s && !s.cancelled && dirty(s);
    if (!unsaved || navigatingItself) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // A page that goes without asking first (a reload) still takes the text along: the request outlives
  // the page, for a text the browser lets it carry. There is no time left to ask about a change on
  // disk: the save keeps the file's text as a version before it writes. The in-place editing of the
  // same page flushes through the same hook.
  window.addEventListener('pagehide', function () {
    var s = session;
    if (!s) window.__mdEditFlush();
    else if (dirty(s) && !s.cancelled) write(s, { final: true, keepalive: true });
  });

  // The tab went to another document (from outside the page) under unsaved text, which no save can
  // reach now: the door tells the writer and offers the way out before the page follows the tab.
  function switchedUnder(s) {
    s.switched = true;
    window.__mdEditDoor(function () { location.reload(); });
    return true;
  }

  // The tab's page events while the split view is open; true when handled here.
  window.__mdEditorPageEvent = function (text) {
    var other = inPlaceOpen();
    if (other) return other.pageEvent(text);
    var s = session;
    if (!s) return false;
    if (text === 'doc-switch') {
      cancelPreview(s);
      if (dirty(s)) return switchedUnder(s);
      s.cancelled = true;  // the page reloads on the new document; nothing more is saved here
      return false;
    }
    if (s.switched) return true;
    if (text === 'reload' || text === 'preview-update') {
      // A change from outside reaches an editor without unsaved text; over unsaved text it is
      // announced now and asked about before the next save. The preview follows the editor.
      // After the saves under way: the event may be the echo of one, which its answer tells.
      var wasGone = s.gone;
      s.saving.then(function () { return outsideChange(s); }).then(function (theirs) {
        if (s !== session || !s.editor) return;
        if (s.gone && !wasGone && dirty(s)) ui.toast(t('editMode.fileGone'), 'error', 8000);
        if (!theirs) return;
        if (!dirty(s)) takeDisk(s, theirs);
        else ui.toast(t('liveEdit.externalChange'), null, 4000);
      });
      if (!s.closing) updatePreview(s);
      return true;
    }
    if (text === 're-render') {
      var win = frameWindow(s);
      if (win && typeof win.__mdSetShownSource === 'function') win.__mdSetShownSource(null);
      updatePreview(s);
      return true;
    }
    return false;
  };
})();
