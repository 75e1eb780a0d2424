// The toolbar's controls, from the registry: the ones the site makes are made through the book
// runtime's toolbar once it has started, in the features' order; every control, the runtime's
// own too, gets its name as a tooltip (the buttons are icons or single characters), and again
// after each of the runtime's page changes, which make the buttons anew.
import { each } from './registry.js';
import * as scriptMode from './script_mode.js';

const $ = window.jQuery;

function elementOf(control) {
  const header = $('.book-header');
  if (control.find) return header.find(control.find).closest('a.btn');
  return header.find('a.btn').filter(function () { return this.getAttribute('aria-label') === control.button.label; });
}

function nameControls() {
  each('controls').forEach((control) => {
    elementOf(control).attr('title', control.follows ? scriptMode.shown(control.name) : control.name);
  });
}

function make(toolbar, control) {
  const button = control.button;
  const text = (typeof button.text === 'function' ? button.text() : button.text) || '';
  toolbar.createButton({
    position: 'left',
    ...button,
    text: control.follows ? scriptMode.shown(text) : text,
  });
  const element = elementOf(control);
  if (control.follows) scriptMode.follow(element);
  if (control.made) control.made(element);
}

// In the runtime's queue, once it has started.
export function makeControls() {
  const gitbook = window.gitbook;
  if (!gitbook.toolbar) return;
  each('controls').forEach((control) => {
    if (control.button && (!control.when || control.when())) make(gitbook.toolbar, control);
  });
  nameControls();
  gitbook.events.bind('page.change', nameControls);
}
