// What the site benches share: the median they report, and the shader cache of the web views
// they start in the reader's or MiniBrowser's window.
export const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Under Xvfb the web views draw in software, with shaders that Mesa compiles on first use and
// keeps under the user's cache folder, which every fresh home of the harness empties: each
// session would then wait 0.7–2 s on some frame (the search overlay's blur, a page) for a
// compile that a reader's machine did once. The web views started after this call share a
// cache kept across bench sessions in the build folder `buildDir` instead.
export function keepShaderCache(buildDir) {
  process.env.MESA_SHADER_CACHE_DIR ||= `${buildDir}/bench-shader-cache`;
}
