// The one way out of an editing mode (F3 or F2). Following a link, switching the document or the tab,
// closing the tab or the window, a reload, going back, leaving the mode and a rebuild for new settings
// all come through `__mdEditDoor`: the text is saved first, and when it cannot be, the writer stays
// where they are, is told why and chooses: keep editing, save the text elsewhere, or discard it after
// a second question. A file changed on disk under the writer's text is asked about here as well.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var kit = window.__mdEditorKit;
  if (!ui || !kit || window !== window.top) return;

  var SAVING_NOTICE_AFTER = 300;  // ms a close waits on its save before it says so

  function t(key, values) { return ui.t(key, values); }

  // The open mode: `flush` (resolves true once nothing is left unsaved), `failure` (why the last save
  // failed; null when a question about the file stands), `bytes` (the text as it would be saved),
  // `discard` (nothing more is saved in this session) and `afterChoice` (what follows the answer to
  // that question).
  function openMode() {
    var modes = [kit.split, kit.inPlace];
    for (var i = 0; i < modes.length; i++) if (modes[i] && modes[i].active()) return modes[i];
    return null;
  }

  // Runs `go` once the text is saved (at once when nothing is open or unsaved) and resolves true; else
  // keeps the writer here and resolves false, and `later` (by default `go`) runs once the writer has
  // chosen a way out.
  function door(go, later) {
    var mode = openMode();
    if (!mode) {
      go();
      return Promise.resolve(true);
    }
    var notice = null;
    var slow = setTimeout(function () { notice = ui.toast(t('editMode.savingBeforeClose'), null, 600000); }, SAVING_NOTICE_AFTER);
    return Promise.resolve(mode.flush()).then(function (saved) { return saved; }, function () { return false; }).then(function (saved) {
      clearTimeout(slow);
      if (notice) notice.close();
      if (saved) {
        go();
        return true;
      }
      var why = mode.failure();
      if (why === null) mode.afterChoice(later || go);
      else offerWayOut(mode, why, later || go);
      return false;
    });
  }

  function paragraph(key, values) {
    var node = ui.el('p', '__md_dialog_text');
    node.textContent = t(key, values);
    return node;
  }

  function offerWayOut(mode, why, then) {
    ui.dialog({
      name: 'unsaved', titleKey: 'editMode.unsavedTitle', body: paragraph('editMode.unsavedBody', { msg: why }),
      buttons: [
        { key: 'editMode.keepEditing', primary: true },
        { key: 'editMode.saveElsewhere', run: function () { saveElsewhere(mode, then); } },
        { key: 'editMode.discardChanges', run: function () { confirmDiscard(mode, then); } }
      ]
    });
  }

  // The save dialog writes the text, as it would have been saved, to the file the writer names; the
  // document itself stays as it is on disk.
  function saveElsewhere(mode, then) {
    fetch('/_export_md', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: new Blob([JSON.stringify({ content: mode.bytes() })])
    }).then(ui.jsonAnswer).then(function (answer) {
      if (answer.cancelled) return;
      if (!answer.ok) throw new Error(ui.errorText(answer.error));
      ui.toast(t('editMode.savedElsewhere', { path: answer.path }), 'success', 4000);
      mode.discard();
      then();
    }).catch(function (error) {
      ui.toast(t('editMode.saveFailed', { msg: String((error && error.message) || error) }), 'error');
    });
  }

  function confirmDiscard(mode, then) {
    ui.dialog({
      name: 'discard', titleKey: 'editMode.discardTitle', body: paragraph('editMode.discardBody'),
      buttons: [
        { key: 'editMode.keepEditing', primary: true },
        { key: 'editMode.discardConfirm', run: function () { mode.discard(); then(); } }
      ]
    });
  }

  // ---- a file changed on disk under the writer's text ----
  function askingAboutOutside() {
    return !!(document.getElementById('__md_dialog_outsidechange') || document.querySelector('.__md_viewer_outsidechange'));
  }

  // `question`: { theirs (the file's text), mine (the editor's), keepMine, takeTheirs, dismissed }.
  // The file's text is kept as a version first, whatever the writer then chooses. Closing the question
  // chooses nothing: the text stays unsaved in the editor, and the next save asks again.
  function askAboutOutside(question) {
    if (askingAboutOutside()) return;
    fetch('/_versions/checkpoint', { method: 'POST' }).catch(function () {});
    var answered = false;
    var answer = function (run) { return function () { answered = true; run(); }; };
    var choices = [
      { key: 'editMode.takeTheirs', run: answer(question.takeTheirs) },
      { key: 'editMode.keepMine', run: answer(question.keepMine) }
    ];
    ui.dialog({
      name: 'outsidechange', titleKey: 'liveEdit.externalChange',
      body: paragraph('editMode.outsideChangeBody'),
      buttons: [{ key: 'common.cancel' }, { key: 'history.diff', primary: true, run: function () {
        answered = true;
        // Shown once the question has gone, so that one of the two is always up until the writer chose.
        setTimeout(function () { compare(question, choices); }, 0);
      } }].concat(choices),
      // However the question goes unanswered (its button, Esc, a click beside it), nothing waits on it.
      onClose: function () { if (!answered) question.dismissed(); }
    });
  }

  // The file's text (left) beside the editor's (right), each side named, with the same choices.
  function compare(question, choices) {
    var cm = window.__cm6;
    var stage = ui.el('div', '__md_outside_compare');
    var shown = null;
    var chosen = false;
    var tools = [ui.el('span', '__md_viewer_hint', t('liveEdit.externalChange'))].concat(choices.map(function (choice) {
      var node = ui.label(ui.button('__md_link_button'), choice.key);
      node.addEventListener('click', function () {
        chosen = true;
        shown.close();
        choice.run();
      });
      return node;
    }));
    var merge = null;
    shown = ui.viewer({ name: 'outsidechange', tools: tools, stage: stage, onClose: function () {
      merge.destroy();
      if (!chosen) question.dismissed();
    } });
    var sides = ui.el('div', '__md_outside_sides');
    sides.appendChild(ui.label(ui.el('span', '__md_outside_side'), 'editMode.compareDisk'));
    sides.appendChild(ui.label(ui.el('span', '__md_outside_side'), 'editMode.compareEditor'));
    stage.appendChild(sides);
    var readOnly = [cm.EditorState.readOnly.of(true), cm.EditorView.editable.of(false), cm.EditorView.lineWrapping];
    merge = new cm.MergeView({
      a: { doc: question.theirs, extensions: readOnly },
      b: { doc: question.mine, extensions: readOnly },
      parent: stage, highlightChanges: true, gutter: true, collapseUnchanged: { margin: 3, minSize: 4 }
    });
  }

  // What waited on the writer's answer (a close, a link: the session's `afterChoice`) goes on once
  // nothing is left unsaved (`done`); after a failed save it goes through the door, which asks.
  function afterAnswer(s, done) {
    var then = s.afterChoice;
    s.afterChoice = null;
    if (!then) return;
    if (done) then();
    else if (s.failure) door(then);
  }

  kit.askAboutOutside = askAboutOutside;
  kit.afterAnswer = afterAnswer;
  kit.askingAboutOutside = askingAboutOutside;
  window.__mdEditDoor = door;

  // The browser's own ways out of a page (or a frame) while a mode is open go through the door: a
  // reload, and back or forward, which walk the program's document history instead. The context menus
  // that would offer them are each mode's own.
  function guardBrowserKeys(win) {
    var nav = function (back) { return function () { ui.post(back ? 'nav-back' : 'nav-forward'); }; };
    win.addEventListener('keydown', function (event) {
      if (!openMode()) return;
      var reload = event.key === 'F5' || ((event.ctrlKey || event.metaKey) && !event.altKey && /^r$/i.test(event.key));
      var walk = event.altKey && !event.ctrlKey && !event.metaKey && (event.key === 'ArrowLeft' || event.key === 'ArrowRight');
      if (!reload && !walk && event.key !== 'BrowserBack' && event.key !== 'BrowserForward') return;
      event.preventDefault();
      event.stopPropagation();
      door(reload ? function () { location.reload(); } : nav(event.key === 'ArrowLeft' || event.key === 'BrowserBack'));
    }, true);
    if (win === window) return;  // the page's own mouse buttons go through the door already
    win.addEventListener('mouseup', function (event) {
      if (!openMode() || (event.button !== 3 && event.button !== 4)) return;
      event.preventDefault();
      door(nav(event.button === 3));
    }, true);
  }

  kit.guardBrowserKeys = guardBrowserKeys;
  guardBrowserKeys(window);
})();
