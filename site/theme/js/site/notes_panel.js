// The panel "书签与笔记": every bookmark, highlight and note grouped by page, newest first, each
// opening its page at its place, each to edit or delete; export and import. It is made afresh on
// every opening, in the script the page is shown in.
import { site } from './handed.js';
import * as store from './notes_store.js';
import * as files from './notes_export.js';
import * as notesPage from './notes_page.js';

var $ = window.jQuery;
var panel = null;

function text(simplified) {
  return site.scriptMode.shown(simplified);
}

function isOpen() {
  return Boolean(panel && panel.hasClass('visible'));
}

function close() {
  if (panel) panel.removeClass('visible');
}

function say(message, failed) {
  if (panel) panel.find('.notes-status').text(message || '').toggleClass('notes-failed', Boolean(failed));
}

function address(entry) {
  return entry.kind === 'highlight' && !entry.lost ? entry.path + '#note-' + entry.id : entry.path;
}

function action(label, onClick) {
  return $('<button type="button"></button>').text(text(label)).on('click', onClick);
}

function changed() {
  notesPage.redraw();
  notesPage.showBookmark();
  refresh();
}

function editForm(item, entry) {
  var field = $('<textarea rows="3"></textarea>').attr('maxlength', store.NOTE_LIMIT).val(entry.note || '').attr('aria-label', text('笔记内容'));
  var colour = entry.colour;
  var form = $('<div class="notes-edit"></div>').append(field);
  if (entry.kind === 'highlight') {
    var choices = $('<div class="notes-colours"></div>');
    store.COLOURS.forEach(function (name) {
      choices.append($('<button type="button"></button>').addClass('notes-colour notes-' + name)
        .attr({ 'aria-label': text(store.COLOUR_NAMES[name]), 'aria-pressed': String(name === colour) })
        .on('click', function () {
          colour = name;
          choices.children().attr('aria-pressed', 'false');
          $(this).attr('aria-pressed', 'true');
        }));
    });
    form.append(choices);
  }
  form.append(action('保存', function () {
    var changes = { note: $.trim(field.val()).slice(0, store.NOTE_LIMIT) };
    if (entry.kind === 'highlight') changes.colour = colour;
    if (!store.update(entry.id, changes)) say(text('无法保存这条修改。'), true);
    changed();
  }), action('取消', refresh));
  item.find('.notes-actions').replaceWith(form);
  field.trigger('focus');
}

function entryItem(entry) {
  var item = $('<li class="notes-entry"></li>').attr('data-id', entry.id);
  var head = $('<div class="notes-meta"></div>').text(text(files.kindName(entry)) + ' · ' + files.dateText(entry.created));
  if (entry.lost) head.append(' ', $('<span class="notes-lost"></span>').text(text('未定位')));
  item.append(head);
  if (entry.quote) {
    item.append($('<a class="notes-quote"></a>').attr('href', address(entry)).addClass('notes-' + entry.colour)
      .text(text(entry.quote)));
  }
  if (entry.note) item.append($('<p class="notes-text"></p>').text(text(entry.note)));
  item.append($('<div class="notes-actions"></div>').append(
    action('编辑', function () { editForm(item, entry); }),
    action('删除', function () {
      if (!store.remove(entry.id)) return;
      notesPage.forget(entry.id);
      changed();
    })));
  return item;
}

function fillList() {
  var list = panel.find('.notes-list').empty();
  var groups = files.byPage(store.all());
  if (!groups.length) {
    list.append($('<p class="notes-empty"></p>').text(text('还没有书签或笔记。在课文中选中文字即可标注。')));
    return;
  }
  groups.forEach(function (group) {
    var section = $('<section class="notes-page"></section>').attr('data-page', group.page);
    section.append($('<h3></h3>').append($('<a></a>').attr('href', group.path).text(text(group.title))));
    var entries = $('<ul></ul>');
    group.entries.forEach(function (entry) { entries.append(entryItem(entry)); });
    list.append(section.append(entries));
  });
}

function exportAll() {
  say(text('正在导出…'));
  files.exportAll().then(function (told) {
    say(told === null ? text('已取消导出。') : told);
  }, function (error) {
    say(text('导出失败：') + (error && error.message ? error.message : String(error)), true);
  });
}

function importChosen(event) {
  var file = event.target.files && event.target.files[0];
  event.target.value = '';
  if (!file) return;
  files.importFile(file).then(function (told) {
    changed();
    say(told);
  }, function (error) {
    say(text('无法导入：') + text(error && error.message ? error.message : String(error)), true);
  });
}

function build() {
  panel = $('<div id="notes-panel" role="dialog"></div>').attr('aria-label', '书签与笔记');
  var picker = $('<input type="file" accept=".json,application/json" hidden>').on('change', importChosen);
  var head = $('<div class="notes-head"></div>').append(
    $('<h2></h2>').text(text('书签与笔记')),
    action('导出', exportAll).addClass('notes-export'),
    action('导入', function () { picker[0].click(); }).addClass('notes-import'),
    $('<button type="button" class="notes-close">×</button>').attr('aria-label', text('关闭')).on('click', close));
  panel.append(head, picker, $('<p class="notes-status" role="status"></p>'), $('<div class="notes-list"></div>'));
  // Going to an entry's place on this same page changes only the fragment: the panel must
  // still get out of the way.
  panel.on('click', 'a', close);
  $('.book').first().append(panel);
}

function refresh() {
  if (panel) fillList();
}

function open() {
  if (panel) panel.remove();
  build();
  fillList();
  panel.addClass('visible');
}

function toggle() {
  if (isOpen()) close();
  else open();
}

notesPage.onChange(refresh);

export { isOpen, close, toggle, refresh };
