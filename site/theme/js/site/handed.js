// What the later chunks share with js.js: the one interface js.js hands each chunk as it starts
// it (later.js), filled in here before the chunk's modules use it. A chunk's module never
// imports a module of js.js; it reaches the storage, the script mode, the page's place in the
// site and what its feature hands over through `site`.
export const site = {};

export function take(given, own) {
  Object.assign(site, given, own);
}
