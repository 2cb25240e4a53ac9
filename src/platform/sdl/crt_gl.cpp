// crt_gl: the look's fragment program, its glow texture, and the GL state kept around the pass.
#include "crt_gl.h"

#include <SDL_opengl.h>

#include <array>
#include <cstring>
#include <string>

namespace plat {

namespace {

// The look per screen pixel, as crt_scaler draws it: the row's light from its own line and the
// next, each line's light crossing its pixels' edges, the mask, the glow, then levels.
const char* const kFragment = R"(#version 120
uniform sampler2D frame;  // the frame's levels, read at pixel centres
uniform sampler2D glow;   // the glow's cells in light, filtered linearly
uniform vec2 source;      // the frame's size
uniform vec4 picture;     // where the picture is: left, top, width, height
uniform float out_height;
uniform float rows;       // screen rows a line
uniform vec4 beam[16];    // for each row of a line: own line dark, its slope, next line dark, its slope
uniform float side[16];   // the next line: -1 above, 1 below, 0 none
uniform float edge;       // the spot's crossing of an edge, source pixels either side
uniform float shadow;     // 1: the shadow mask, 0: the aperture grille
uniform float gain;       // the mask's own colour's share
uniform float share;      // the glow's
uniform float gamma;

vec3 light_at(float line, float pixel) {
  if (line < 0.0 || line > 399.0) return vec3(0.0);
  float row = floor(line * source.y / 400.0);
  return pow(texture2D(frame, vec2((pixel + 0.5) / source.x, (row + 0.5) / source.y)).rgb, vec3(gamma));
}

// The mask's lanes of a column: its own colour's p 1, q 0; the others' p -1/2, q 3/2.
vec3 own(float column) {
  float phase = mod(column, 3.0);
  return vec3(phase == 0.0 ? 1.0 : 0.0, phase == 1.0 ? 1.0 : 0.0, phase == 2.0 ? 1.0 : 0.0);
}

void main() {
  float x = floor(gl_FragCoord.x) - picture.x;
  float y = floor(out_height - gl_FragCoord.y) - picture.y;
  float line = floor(y / rows);
  int j = int(y - line * rows);
  vec4 b = beam[j];
  float p = (x + 0.5) * source.x / picture.z - 0.5;
  float i = floor(p);
  float f = p - i;
  if (p <= 0.0) { i = 0.0; f = 0.0; }
  if (i >= source.x - 1.0) { i = source.x - 1.0; f = 0.0; }
  float w = f > 0.0 ? smoothstep(0.5 - edge, 0.5 + edge, f) : 0.0;
  vec3 v = mix(light_at(line, i), light_at(line, i + 1.0), w);
  vec3 u = v * (b.x + b.y * v);
  if (side[j] != 0.0) {
    vec3 n = mix(light_at(line + side[j], i), light_at(line + side[j], i + 1.0), w);
    u += n * (b.z + b.w * n);
  }
  vec3 o = own(x);
  if (shadow > 0.5 && mod(y, 2.0) == 1.0) o = (own(x + 1.0) + own(x + 2.0)) / 2.0;
  vec3 mp = o * 1.5 - 0.5;
  vec3 mq = 1.5 - o * 1.5;
  float pair = (floor(line / 2.0) + 0.5) / 200.0;
  vec3 g = mix(texture2D(glow, vec2((i + 0.5) / source.x, pair)).rgb,
               texture2D(glow, vec2((i + 1.5) / source.x, pair)).rgb, w);
  vec3 shown = (1.0 - share) * (min(u * gain, vec3(1.0)) * mp + u * mq) + share * g;
  gl_FragColor = vec4(pow(clamp(shown, 0.0, 1.0), vec3(1.0 / gamma)), 1.0);
}
)";

// Must match the sizes of the program's beam and side arrays, which are written out as 16 in its
// text. draw() refuses a larger row count, so a change here needs the same change there.
constexpr int kMostRows = 16;  // the rows a line the program takes

}  // namespace

// The GL entry points the pass uses, from the renderer's context.
struct CrtGl::Gl {
  PFNGLCREATESHADERPROC create_shader;
  PFNGLSHADERSOURCEPROC shader_source;
  PFNGLCOMPILESHADERPROC compile_shader;
  PFNGLGETSHADERIVPROC get_shader;
  PFNGLDELETESHADERPROC delete_shader;
  PFNGLCREATEPROGRAMPROC create_program;
  PFNGLATTACHSHADERPROC attach_shader;
  PFNGLLINKPROGRAMPROC link_program;
  PFNGLGETPROGRAMIVPROC get_program;
  PFNGLDELETEPROGRAMPROC delete_program;
  PFNGLUSEPROGRAMPROC use_program;
  PFNGLGETUNIFORMLOCATIONPROC uniform_location;
  PFNGLUNIFORM1IPROC uniform1i;
  PFNGLUNIFORM1FPROC uniform1f;
  PFNGLUNIFORM2FPROC uniform2f;
  PFNGLUNIFORM4FPROC uniform4f;
  PFNGLUNIFORM1FVPROC uniform1fv;
  PFNGLUNIFORM4FVPROC uniform4fv;
  PFNGLACTIVETEXTUREPROC active_texture;
  // APIENTRY gives these hand-written types GL's own calling convention, which on 32-bit Windows
  // differs from the compiler's default; a call through a pointer without it would upset the
  // stack.
  void(APIENTRY* gen_textures)(GLsizei, GLuint*);
  void(APIENTRY* delete_textures)(GLsizei, const GLuint*);
  void(APIENTRY* bind_texture)(GLenum, GLuint);
  void(APIENTRY* tex_image)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  void(APIENTRY* tex_parameter)(GLenum, GLenum, GLint);
  void(APIENTRY* get_integer)(GLenum, GLint*);
  void(APIENTRY* pixel_store)(GLenum, GLint);
  GLboolean(APIENTRY* is_enabled)(GLenum);
  void(APIENTRY* enable)(GLenum);
  void(APIENTRY* disable)(GLenum);
  void(APIENTRY* viewport)(GLint, GLint, GLsizei, GLsizei);
  void(APIENTRY* matrix_mode)(GLenum);
  void(APIENTRY* push_matrix)();
  void(APIENTRY* pop_matrix)();
  void(APIENTRY* load_identity)();
  void(APIENTRY* ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
  void(APIENTRY* rect)(GLfloat, GLfloat, GLfloat, GLfloat);
  GLenum(APIENTRY* get_error)();
  // 0 until build() has got as far as creating it; make() tests for that to tell whether there is
  // a program to delete.
  GLuint program = 0;
  GLuint glow = 0;

  // Looks up every entry point by name in the current GL context. The chain stops at the first one
  // missing and leaves the later pointers null, so nothing else here may be called unless this
  // returned true.
  bool load() {
    // `fn` is taken by reference, so its own type supplies the cast and each pointer is filled in
    // place.
    const auto get = [](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(name));
      return fn != nullptr;
    };
    return get(create_shader, "glCreateShader") && get(shader_source, "glShaderSource") &&
           get(compile_shader, "glCompileShader") && get(get_shader, "glGetShaderiv") &&
           get(delete_shader, "glDeleteShader") && get(create_program, "glCreateProgram") &&
           get(attach_shader, "glAttachShader") && get(link_program, "glLinkProgram") &&
           get(get_program, "glGetProgramiv") && get(delete_program, "glDeleteProgram") &&
           get(use_program, "glUseProgram") && get(uniform_location, "glGetUniformLocation") &&
           get(uniform1i, "glUniform1i") && get(uniform1f, "glUniform1f") && get(uniform2f, "glUniform2f") &&
           get(uniform4f, "glUniform4f") && get(uniform1fv, "glUniform1fv") && get(uniform4fv, "glUniform4fv") &&
           get(active_texture, "glActiveTexture") && get(gen_textures, "glGenTextures") &&
           get(delete_textures, "glDeleteTextures") && get(bind_texture, "glBindTexture") &&
           get(tex_image, "glTexImage2D") && get(tex_parameter, "glTexParameteri") &&
           get(get_integer, "glGetIntegerv") && get(pixel_store, "glPixelStorei") && get(is_enabled, "glIsEnabled") &&
           get(enable, "glEnable") && get(disable, "glDisable") && get(viewport, "glViewport") &&
           get(matrix_mode, "glMatrixMode") && get(push_matrix, "glPushMatrix") && get(pop_matrix, "glPopMatrix") &&
           get(load_identity, "glLoadIdentity") && get(ortho, "glOrtho") && get(rect, "glRectf") &&
           get(get_error, "glGetError");
  }

  // Compiles and links a fragment shader alone. With no vertex shader, GL's fixed pipeline still
  // places the vertices, which is why draw() sets up the projection and modelview matrices. A
  // failed compile leaves `program` at 0; a failed link leaves it set, for make() to delete.
  bool build() {
    const GLuint shader = create_shader(GL_FRAGMENT_SHADER);
    shader_source(shader, 1, &kFragment, nullptr);
    compile_shader(shader);
    GLint ok = 0;
    get_shader(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
      delete_shader(shader);
      return false;
    }
    program = create_program();
    attach_shader(program, shader);
    link_program(program);
    delete_shader(shader);  // kept by the program
    get_program(program, GL_LINK_STATUS, &ok);
    return ok != 0;
  }

  // Looked up by name at each use. A uniform that the linker dropped gives -1, which the glUniform
  // calls silently ignore.
  GLint at(const char* name) const { return uniform_location(program, name); }
};

// Only the renderer named exactly "opengl" will do: GLSL 1.20 and the matrix stack belong to
// desktop GL, so "opengles2" is turned down along with the rest.
std::unique_ptr<CrtGl> CrtGl::make(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
      std::strcmp(info.name, "opengl") != 0)
    return nullptr;
  auto gl = std::make_unique<Gl>();
  if (!gl->load()) return nullptr;
  // SDL batches its drawing, so whatever is queued has to reach GL before the context is used
  // directly.
  SDL_RenderFlush(renderer);
  GLint before = 0;
  gl->get_integer(GL_CURRENT_PROGRAM, &before);
  const bool built = gl->build();
  gl->use_program(static_cast<GLuint>(before));
  if (!built) {
    // Gl has no destructor of its own and no CrtGl exists yet to clean up, so a program that
    // failed to link is deleted here.
    if (gl->program != 0) gl->delete_program(gl->program);
    return nullptr;
  }
  // This reserves only a name; the texture gets its storage in draw(), with the first upload.
  gl->gen_textures(1, &gl->glow);
  // The constructor is private, out of std::make_unique's reach, hence the plain new.
  return std::unique_ptr<CrtGl>(new CrtGl(renderer, std::move(gl)));
}

CrtGl::CrtGl(SDL_Renderer* renderer, std::unique_ptr<Gl> gl) : renderer_(renderer), gl_(std::move(gl)) {}

// Uses both the renderer and its GL context, so a CrtGl has to be destroyed before its renderer
// is.
CrtGl::~CrtGl() {
  SDL_RenderFlush(renderer_);
  gl_->delete_textures(1, &gl_->glow);
  gl_->delete_program(gl_->program);
}

// Saves the GL state, binds the two textures, sets the uniforms, draws one rectangle and restores
// the state. Bad arguments return before GL is touched; any later failure only clears `ok` and
// still runs through the restoring at the end.
bool CrtGl::draw(SDL_Texture* source, Size frame, const std::vector<float>& glow, crt::Mask mask, int rows,
                 const Rect& picture, int out) {
  // The row count indexes the fixed arrays below, and the upload reads exactly four floats a cell
  // from `glow`, so a shorter vector would be read past its end.
  if (rows < 1 || rows > kMostRows || glow.size() != static_cast<std::size_t>(crt::kGlowColumns) * crt::kGlowRows * 4)
    return false;
  Gl& gl = *gl_;
  SDL_RenderFlush(renderer_);  // what SDL has queued goes first
  // What SDL's renderer expects to find again.
  GLint program = 0;
  GLint unit = 0;
  GLint bound[2] = {0, 0};
  GLboolean textured[2] = {GL_FALSE, GL_FALSE};
  GLint view[4] = {0, 0, 0, 0};
  GLint row_length = 0;
  GLint alignment = 4;
  gl.get_integer(GL_UNPACK_ROW_LENGTH, &row_length);
  gl.get_integer(GL_UNPACK_ALIGNMENT, &alignment);
  gl.get_integer(GL_CURRENT_PROGRAM, &program);
  // Has to be read before the loop below, which switches the active unit.
  gl.get_integer(GL_ACTIVE_TEXTURE, &unit);
  gl.get_integer(GL_VIEWPORT, view);
  const GLboolean blend = gl.is_enabled(GL_BLEND);
  for (int u = 0; u < 2; ++u) {
    gl.active_texture(static_cast<GLenum>(GL_TEXTURE0 + u));
    gl.get_integer(GL_TEXTURE_BINDING_2D, &bound[u]);
    textured[u] = gl.is_enabled(GL_TEXTURE_2D);
  }
  // Errors left from earlier calls are drained, so that the checks below see only this pass's own.
  // GL may hold several at once, hence the loop.
  while (gl.get_error() != GL_NO_ERROR) {
  }

  // The frame on unit 0, through SDL (its own texture); the glow's cells on unit 1.
  gl.active_texture(GL_TEXTURE0);
  float texw = 0;
  float texh = 0;
  // A rectangle texture is addressed in pixels and reports sizes such as 320 here. The program
  // samples with coordinates from 0 to 1, so such a texture ends the pass.
  bool ok = SDL_GL_BindTexture(source, &texw, &texh) == 0 && texw <= 1.0f && texh <= 1.0f;
  if (ok) {
    // The program turns levels into light before it blends neighbouring pixels; linear filtering
    // would mix the levels first.
    gl.tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.active_texture(GL_TEXTURE1);
    gl.bind_texture(GL_TEXTURE_2D, gl.glow);
    // GL's default minifying filter expects mipmaps, and without them the texture would count as
    // incomplete.
    gl.tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // With the default repeat, samples near one edge could blend in cells from the opposite one.
    gl.tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // SDL leaves the row length of its last texture update behind.
    gl.pixel_store(GL_UNPACK_ROW_LENGTH, 0);
    gl.pixel_store(GL_UNPACK_ALIGNMENT, 4);
    // GL_BGRA tells GL the order of the lanes in memory, so that the program's .rgb comes out as
    // red, green, blue.
    gl.tex_image(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, crt::kGlowColumns, crt::kGlowRows, 0, GL_BGRA, GL_FLOAT,
                 glow.data());
    // An upload the context refuses, for instance for want of float textures, shows up here, and
    // the drawing is skipped.
    ok = gl.get_error() == GL_NO_ERROR;
  }
  if (ok) {
    // Uniforms are set on the program in use, so this comes before all of them.
    gl.use_program(gl.program);
    // A sampler takes the number of a texture unit, not a texture's name.
    gl.uniform1i(gl.at("frame"), 0);
    gl.uniform1i(gl.at("glow"), 1);
    gl.uniform2f(gl.at("source"), static_cast<float>(frame.w), static_cast<float>(frame.h));
    gl.uniform4f(gl.at("picture"), static_cast<float>(picture.x), static_cast<float>(picture.y),
                 static_cast<float>(picture.w), static_cast<float>(picture.h));
    // GL counts rows from the bottom. With an output 960 tall, the top row has gl_FragCoord.y
    // 959.5, and floor(960 - 959.5) makes it row 0.
    gl.uniform1f(gl.at("out_height"), static_cast<float>(out));
    gl.uniform1f(gl.at("rows"), static_cast<float>(rows));
    // All 16 entries are uploaded whatever `rows` is; those beyond the rows in use stay zero.
    std::array<float, 4 * kMostRows> beam{};
    std::array<float, kMostRows> side{};
    const std::vector<crt::RowBeam> b = crt::beam_rows(rows);
    for (std::size_t j = 0; j < b.size(); ++j) {
      beam[4 * j] = static_cast<float>(b[j].own_dark);
      // Stored as a slope, so the program gets the weight as dark + slope * light. For example,
      // dark 0.5 and bright 0.8 give a slope of 0.3, and light 0.5 is weighted 0.65.
      beam[4 * j + 1] = static_cast<float>(b[j].own_bright - b[j].own_dark);
      beam[4 * j + 2] = static_cast<float>(b[j].next_dark);
      beam[4 * j + 3] = static_cast<float>(b[j].next_bright - b[j].next_dark);
      side[j] = static_cast<float>(b[j].side);
    }
    gl.uniform4fv(gl.at("beam"), kMostRows, beam.data());
    gl.uniform1fv(gl.at("side"), kMostRows, side.data());
    // On a 4:3 picture, frame.w * 3 / (4 * kLines) is the number of source pixels as wide as a
    // line is high. The spot's edge thus keeps its width on screen whether the frame is 320 or 640
    // pixels across.
    gl.uniform1f(gl.at("edge"), static_cast<float>(crt::kEdge * frame.w * 3 / (4.0 * crt::kLines)));
    gl.uniform1f(gl.at("shadow"), mask == crt::Mask::shadow ? 1.0f : 0.0f);
    gl.uniform1f(gl.at("gain"), static_cast<float>(crt::kMaskGain));
    gl.uniform1f(gl.at("share"), static_cast<float>(crt::kGlowShare));
    gl.uniform1f(gl.at("gamma"), static_cast<float>(crt::kGamma));
    // The picture replaces what is under it, whatever blending SDL had set.
    gl.disable(GL_BLEND);
    // The picture's rectangle in the window's pixels, top-left first.
    GLint size[4] = {0, 0, 0, 0};
    SDL_GetRendererOutputSize(renderer_, &size[2], &size[3]);
    gl.viewport(0, 0, size[2], size[3]);
    gl.matrix_mode(GL_PROJECTION);
    gl.push_matrix();
    gl.load_identity();
    // Bottom and top are swapped, so y runs downwards and one unit is one pixel, as in `picture`.
    gl.ortho(0, size[2], size[3], 0, 0, 1);
    gl.matrix_mode(GL_MODELVIEW);
    gl.push_matrix();
    gl.load_identity();
    gl.rect(static_cast<float>(picture.x), static_cast<float>(picture.y), static_cast<float>(picture.x + picture.w),
            static_cast<float>(picture.y + picture.h));
    // A pop acts on the stack of the current mode: modelview is still selected, so it goes first.
    gl.pop_matrix();
    gl.matrix_mode(GL_PROJECTION);
    gl.pop_matrix();
    gl.matrix_mode(GL_MODELVIEW);
    ok = gl.get_error() == GL_NO_ERROR;
  }
  // Comes before the saved bindings are put back, since unbinding changes texture state itself.
  SDL_GL_UnbindTexture(source);
  // Everything back as it was.
  gl.use_program(static_cast<GLuint>(program));
  for (int u = 0; u < 2; ++u) {
    gl.active_texture(static_cast<GLenum>(GL_TEXTURE0 + u));
    gl.bind_texture(GL_TEXTURE_2D, static_cast<GLuint>(bound[u]));
    if (textured[u] != GL_FALSE) {
      gl.enable(GL_TEXTURE_2D);
    } else {
      gl.disable(GL_TEXTURE_2D);
    }
  }
  // Only after the loop, which leaves unit 1 active.
  gl.active_texture(static_cast<GLenum>(unit));
  gl.viewport(view[0], view[1], view[2], view[3]);
  gl.pixel_store(GL_UNPACK_ROW_LENGTH, row_length);
  gl.pixel_store(GL_UNPACK_ALIGNMENT, alignment);
  // The pass only ever turns blending off, so there is nothing to undo if it was off before.
  if (blend != GL_FALSE) gl.enable(GL_BLEND);
  return ok;
}

}  // namespace plat
