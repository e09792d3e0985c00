// The about box: edition, version and the maker's links.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var el = ui.el;
  var label = ui.label;
  var button = ui.button;
  var post = ui.post;
  var hook = ui.hook;
  var dialog = ui.dialog;

  function websiteOf(changelog) {
    return String(changelog || '').replace(/\/changelog\/?$/, '');
  }

  function aboutBox() {
    var body = el('div', '__md_about');
    var logo = el('img', '__md_about_logo');
    logo.alt = '';
    logo.src = '/_static/logo.png';
    body.appendChild(logo);
    body.appendChild(el('div', '__md_about_name', '{{EDITION}}'));
    body.appendChild(label(el('div', '__md_about_sub'), 'edition.subtitle'));
    body.appendChild(el('div', '__md_about_version', '{{VERSION}}'));
    if (window.__mdIsIntl) body.appendChild(label(el('div', '__md_about_sub'), 'edition.intl'));
    var links = el('div', '__md_about_links');
    var site = websiteOf(window.__mdChangelogUrl);
    [['about.visitWebsite', site], ['update.changelog', window.__mdChangelogUrl]].forEach(function (pair) {
      if (!pair[1] || !window.ipc) return;
      var link = label(button('__md_link_button'), pair[0]);
      link.addEventListener('click', function () { post('external:' + pair[1]); });
      links.appendChild(link);
    });
    body.appendChild(links);
    var hooked = hook('__mdAboutExtras');  // the update check adds its line here
    if (hooked) hooked(body);
    return dialog({ name: 'about', titleKey: 'previewMenu.about', body: body });
  }

  window.__mdOpenAbout = aboutBox;
})();
