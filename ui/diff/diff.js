// The comparison window's page: both files in CodeMirror's merge views, side by side or inline
// (the shared read-only views, served in front of this script).
(function () {
  'use strict';
  var boot = window.__mdDiffBoot || {
    leftName: 'A', rightName: 'B', leftPath: '', rightPath: '', title: 'quelto diff', theme: '',
    i18n: {}
  };
  var texts = boot.i18n || {};
  var t = {
    sideBySide: texts.sideBySide || 'Side by side',
    inline: texts.inline || 'Inline',
    loading: texts.loading || 'Loading…',
    readFailed: texts.readFailed || 'Failed to read file: {msg}'
  };
  var stage = document.getElementById('stage');
  var errorLine = document.getElementById('error');
  var mode = 'side';
  var view = null;
  var loadSerial = 0;

  function prefersDark() {
    if (boot.theme === 'dark') return true;
    if (boot.theme === 'light') return false;
    return !!(window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches);
  }
  var dark = prefersDark();
  document.documentElement.setAttribute('data-theme', dark ? 'dark' : 'light');
  document.title = boot.title;

  function fillBar() {
    var left = document.getElementById('left-name');
    var right = document.getElementById('right-name');
    left.textContent = boot.leftName;
    left.title = boot.leftPath;
    right.textContent = boot.rightName;
    right.title = boot.rightPath;
    document.getElementById('mode-side').textContent = t.sideBySide;
    document.getElementById('mode-inline').textContent = t.inline;
  }

  function showModeButtons() {
    document.getElementById('mode-side').classList.toggle('active', mode === 'side');
    document.getElementById('mode-inline').classList.toggle('active', mode === 'inline');
  }

  // Resolves with the side's text; a side whose answer is not ok fails with its error, or its name.
  function fetchSide(side) {
    return fetch('/_diff/content?side=' + side).then(function (response) {
      return response.json();
    }).then(function (answer) {
      if (answer && answer.ok === true) return answer.text;
      throw new Error((answer && answer.error) || side);
    });
  }

  function build(left, right) {
    stage.textContent = '';
    view = window.__mdSourceViews.compare(stage, left, right, mode, dark);
  }

  function load() {
    var serial = ++loadSerial;
    if (view) view.destroy();
    view = null;
    errorLine.hidden = true;
    stage.innerHTML = '';
    var waiting = document.createElement('div');
    waiting.className = 'loading';
    waiting.textContent = t.loading;
    stage.appendChild(waiting);
    Promise.all([fetchSide('left'), fetchSide('right')]).then(function (both) {
      if (serial !== loadSerial) return;
      build(both[0], both[1]);
    }, function (error) {
      if (serial !== loadSerial) return;
      stage.textContent = '';
      errorLine.textContent = t.readFailed.split('{msg}').join(error.message);
      errorLine.hidden = false;
    });
  }

  function switchTo(next) {
    if (next === mode) return;
    mode = next;
    showModeButtons();
    load();
  }

  fillBar();
  showModeButtons();
  document.getElementById('mode-side').addEventListener('click', function () { switchTo('side'); });
  document.getElementById('mode-inline').addEventListener('click', function () { switchTo('inline'); });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape' && window.ipc) window.ipc.postMessage('exit');
  });
  load();
})();
