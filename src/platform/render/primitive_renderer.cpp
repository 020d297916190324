/*
 * Builds a few simple meshes on the CPU, packs them as plain triangle lists into one static vertex
 * buffer, and draws them with a single lit shader. Create does the setup once and records where
 * each mesh starts and how many vertices it has, so a draw only uploads a matrix and a colour and
 * picks a range. Per frame the order is Begin, Draw calls with SetGlow between them as needed,
 * then End. SetGlow and Draw write uniforms of the program that Begin puts in use, so neither
 * works outside that pair.
 */
#include "platform/render/primitive_renderer.h"

#include <epoxy/gl.h>

#include <cmath>
#include <string>
#include <vector>

namespace arena {

namespace {

// The inverse transpose keeps normals perpendicular to their surface when model scales the axes
// differently; mat3(model) alone would tilt them. The result is not unit length, so the fragment
// shader normalizes it.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 viewProjection;
uniform mat4 model;
out vec3 worldNormal;
void main() {
    worldNormal = mat3(transpose(inverse(model))) * normal;
    gl_Position = viewProjection * model * vec4(position, 1.0);
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec3 worldNormal;
uniform vec4 color;
uniform vec3 lightDirection;
uniform float unlit;
out vec4 fragment;
void main() {
    float light = 0.45 + 0.55 * max(dot(normalize(worldNormal), -lightDirection), 0.0);
    fragment = vec4(color.rgb * mix(light, 1.0, unlit), color.a);
}
)";

struct Vertex {
    Vector3 position, normal;
};

void AddBox(std::vector<Vertex>& v) {
    const Vector3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& normal : n) {
        // The helper axis must not be parallel to the normal, or the cross product below would be
        // zero. The top and bottom faces therefore take x and the other four take y.
        Vector3 u = std::abs(normal.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 w = glm::cross(normal, u);
        Vector3 c = normal * 0.5f;
        Vector3 corners[4] = {c - u * 0.5f - w * 0.5f, c + u * 0.5f - w * 0.5f,
                              c + u * 0.5f + w * 0.5f, c - u * 0.5f + w * 0.5f};
        // Two triangles share the diagonal from corner 0 to corner 2. There is no index buffer, so
        // a face costs six vertices and the box 36.
        for (int i : {0, 1, 2, 0, 2, 3})
            v.push_back({corners[i], normal});
    }
}

// A sphere of radius 0.5 stretched along y by stretch, each half moved out by shift: a capsule
// for shift > 0, a cylinder-ish barrel for the cylinder with flat normals left out.
void AddRound(std::vector<Vertex>& v, float shift) {
    const int rings = 12, segments = 16;
    // Ring 0 is the top pole and ring 12 the bottom one. Segment 16 comes round to the angle of
    // segment 0, which closes the seam.
    auto point = [&](int ring, int segment) {
        float theta = Math::PI * static_cast<float>(ring) / rings;
        float phi = 2 * Math::PI * static_cast<float>(segment) / segments;
        Vector3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                  std::sin(theta) * std::sin(phi));
        Vector3 p = n * 0.5f;
        // Only the position moves; the normal stays that of the sphere. The band of quads whose
        // two rings fall on different sides of this test is stretched into the straight wall. With
        // shift 0.25 the poles land at y = 0.75 and -0.75.
        p.y += n.y >= 0 ? shift : -shift;
        return Vertex{p, n};
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            Vertex a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1),
                   d = point(r, s + 1);
            // At the poles two corners of the quad coincide, so one of its two triangles has no
            // area and draws nothing.
            v.insert(v.end(), {a, b, c, a, c, d});
        }
    }
}

// Each segment adds 12 vertices: six for the side and three for each cap. The rim points are
// repeated with radial normals for the side and vertical ones for the caps, so the side shades
// smoothly while the rim stays a hard edge.
void AddCylinder(std::vector<Vertex>& v) {
    const int segments = 16;
    for (int s = 0; s < segments; ++s) {
        float a0 = 2 * Math::PI * static_cast<float>(s) / segments;
        float a1 = 2 * Math::PI * static_cast<float>(s + 1) / segments;
        Vector3 n0(std::cos(a0), 0, std::sin(a0)), n1(std::cos(a1), 0, std::sin(a1));
        Vector3 b0 = n0 * 0.5f - Vector3(0, 0.5f, 0), b1 = n1 * 0.5f - Vector3(0, 0.5f, 0);
        Vector3 t0 = b0 + Vector3(0, 1, 0), t1 = b1 + Vector3(0, 1, 0);
        v.insert(v.end(), {{b0, n0}, {t0, n0}, {t1, n1}, {b0, n0}, {t1, n1}, {b1, n1}});
        v.insert(v.end(), {{Vector3(0, 0.5f, 0), {0, 1, 0}}, {t1, {0, 1, 0}}, {t0, {0, 1, 0}}});
        v.insert(v.end(), {{Vector3(0, -0.5f, 0), {0, -1, 0}}, {b0, {0, -1, 0}}, {b1, {0, -1, 0}}});
    }
}

void AddPlane(std::vector<Vertex>& v) {
    Vector3 n(0, 1, 0);
    Vector3 c[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    for (int i : {0, 2, 1, 0, 3, 2})
        v.push_back({c[i], n});
}

// Returns 0, which GL never gives to a real shader, after putting the driver's log in error; a log
// longer than 1023 characters is cut.
GLuint Compile(GLenum type, const char* source, std::string& error) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// The match is exact and case-sensitive, so "sphere" gives a box.
PrimitiveMesh PrimitiveMeshFromName(std::string_view name) {
    if (name == "Sphere") return PrimitiveMesh::Sphere;
    if (name == "Capsule") return PrimitiveMesh::Capsule;
    if (name == "Cylinder") return PrimitiveMesh::Cylinder;
    if (name == "Plane") return PrimitiveMesh::Plane;
    return PrimitiveMesh::Box;
}

// Owns the GL objects, so the renderer must be destroyed while its context is still current. The
// zero checks let Create return early with only some of them made.
struct PrimitiveRenderer::Impl {
    GLuint program = 0, vao = 0, vbo = 0;
    GLint viewProjection = -1, model = -1, color = -1, light = -1, unlit = -1;
    // Vertex ranges indexed by the value of PrimitiveMesh; a new enumerator needs larger arrays
    // and its own add call in Create.
    GLint first[5] = {}, count[5] = {};
    ~Impl() {
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
        if (program) glDeleteProgram(program);
    }
};

PrimitiveRenderer::PrimitiveRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PrimitiveRenderer::~PrimitiveRenderer() = default;

std::unique_ptr<PrimitiveRenderer> PrimitiveRenderer::Create(std::string& error) {
    auto impl = std::make_unique<Impl>();
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
    // Skipped when the vertex shader failed, so error keeps the first message.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
    if (!vs || !fs) return nullptr;
    impl->program = glCreateProgram();
    glAttachShader(impl->program, vs);
    glAttachShader(impl->program, fs);
    glLinkProgram(impl->program);
    // Attached shaders are only marked for deletion here and go away together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(impl->program, GL_LINK_STATUS, &linked);
    if (!linked) {
        error = "shaders do not link";
        return nullptr;
    }
    impl->viewProjection = glGetUniformLocation(impl->program, "viewProjection");
    impl->model = glGetUniformLocation(impl->program, "model");
    impl->color = glGetUniformLocation(impl->program, "color");
    impl->light = glGetUniformLocation(impl->program, "lightDirection");
    impl->unlit = glGetUniformLocation(impl->program, "unlit");

    std::vector<Vertex> v;
    // Notes the vertex total before and after build, so the ranges follow one another: the box
    // gets 0 to 35 and the sphere starts at 36.
    auto add = [&](PrimitiveMesh mesh, auto build) {
        auto i = static_cast<size_t>(mesh);
        impl->first[i] = static_cast<GLint>(v.size());
        build(v);
        impl->count[i] = static_cast<GLint>(v.size()) - impl->first[i];
    };
    add(PrimitiveMesh::Box, AddBox);
    add(PrimitiveMesh::Sphere, [](std::vector<Vertex>& out) { AddRound(out, 0); });
    // A capsule one unit tall: two half spheres of diameter 0.5 pushed apart.
    add(PrimitiveMesh::Capsule, [](std::vector<Vertex>& out) { AddRound(out, 0.25f); });
    add(PrimitiveMesh::Cylinder, AddCylinder);
    add(PrimitiveMesh::Plane, AddPlane);

    glGenVertexArrays(1, &impl->vao);
    glGenBuffers(1, &impl->vbo);
    glBindVertexArray(impl->vao);
    glBindBuffer(GL_ARRAY_BUFFER, impl->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(),
                 GL_STATIC_DRAW);
    // Attributes 0 and 1 match the layout locations in the vertex shader. Each pointer call stores
    // the currently bound buffer in the vertex array, so both must stay bound until here.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glBindVertexArray(0);
    return std::unique_ptr<PrimitiveRenderer>(new PrimitiveRenderer(std::move(impl)));
}

void PrimitiveRenderer::Begin(const glm::mat4& viewProjection, Vector3 lightDirection) {
    glEnable(GL_DEPTH_TEST);
    // With culling off the plane shows from both sides and winding has no effect. The round shapes
    // wind clockwise seen from outside and the others counter-clockwise, so turning culling on
    // would need one common winding.
    glDisable(GL_CULL_FACE);
    glUseProgram(impl_->program);
    glUniformMatrix4fv(impl_->viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    Vector3 l = Math::Normalized(lightDirection);
    glUniform3f(impl_->light, l.x, l.y, l.z);
    glUniform1f(impl_->unlit, 0);
    glBindVertexArray(impl_->vao);
}

void PrimitiveRenderer::SetGlow(bool on) {
    if (on) {
        // Light adds to what lies behind it and hides nothing: glows overlap in any order.
        glEnable(GL_BLEND);
        // Adds colour times alpha to the picture. Front and back of a closed shape both count,
        // since neither writes depth to hide the other.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    glUniform1f(impl_->unlit, on ? 1.0f : 0.0f);
}

void PrimitiveRenderer::Draw(PrimitiveMesh mesh, const glm::mat4& model, Color color) {
    auto i = static_cast<size_t>(mesh);
    glUniformMatrix4fv(impl_->model, 1, GL_FALSE, &model[0][0]);
    glUniform4f(impl_->color, color.x, color.y, color.z, color.w);
    glDrawArrays(GL_TRIANGLES, impl_->first[i], impl_->count[i]);
}

void PrimitiveRenderer::End() {
    // Must come before the program is released, because it sets a uniform. It also turns depth
    // writes back on; glClear obeys the depth mask, so leaving it off would keep old depth values
    // into the next frame.
    SetGlow(false);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace arena
