// Trains the two-path and three-or-more-path meta-classifier tables.
//
// Labelled frame sequences come from the frame generator (generative model in
// README.md beside this file); each frame runs through the library itself, so
// the features are exactly those the classifier sees (kmMetaFeatures2/3, read
// through the classification observer). Each class gets a one-against-the-rest
// logistic model with the given intercepts and the given weights held fixed;
// the remaining weights are fitted by damped Newton steps on the L2-penalised
// log-loss, in features scaled by their root mean square. The output is the
// source file MetaClassifierWeights.cpp.
//
//   kalmera_train [--seed N] [--scenes N] [--out FILE]
#include "FrameGenerator.h"
#include "KalmeraAlg.h"
#include "Log/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using kalmera::ContactKind;

constexpr uint32_t kDefaultSeed = 9101;
constexpr int kDefaultScenes = 900;

struct Sample {
    std::vector<double> x;
    int label;
};

struct Collector {
    ContactKind kinds[kKMPathSlots] = {};
    std::vector<Sample> two, many;
};

int labelOf(const Collector& c, const KMPathCollection* paths, const KMClassificationFrame* f, bool* settled) {
    bool palm = false, finger = false;
    *settled = true;
    for (int j = 0; j < f->numInRange; ++j) {
        const int id = f->pathIds[f->inRange[j]];
        if (paths->slots[id].frameCount < 2) *settled = false;
        // A passive stylus tip is no finger: a resting hand writing with one is "palms only".
        if (c.kinds[id] == ContactKind::Palm) palm = true;
        else if (c.kinds[id] != ContactKind::PassiveStylus) finger = true;
    }
    return palm && finger ? 2 : (palm ? 1 : 0);
}

void observe(const KMPathCollection* paths, const KMClassificationFrame* f, void* context) {
    Collector& c = *static_cast<Collector*>(context);
    if (f->numInRange < 2) return;
    bool settled = false;
    const int label = labelOf(c, paths, f, &settled);
    if (!settled) return;
    float x[kKMMetaFeatures3];
    const int n = f->numInRange == 2 ? kmMetaFeatures2(paths, f, x) : kmMetaFeatures3(paths, f, x);
    Sample s{std::vector<double>(x, x + n), label};
    (f->numInRange == 2 ? c.two : c.many).push_back(std::move(s));
}

// The generative model: one hand (or two) per scene, its class drawn evenly.
void addScene(kalmera::FrameGenerator& g, Collector& c, int sceneClass, int frames) {
    const auto u = [&](double lo, double hi) { return static_cast<float>(lo + (hi - lo) * g.uniform()); };
    uint8_t next = 1;
    const auto add = [&](ContactKind kind, float x, float y, float vx, float vy, float scale, float pressure) {
        const int first = static_cast<int>(u(0, 8));
        const int last = frames - 1 - static_cast<int>(u(0, 4));
        const uint8_t id = next++;
        c.kinds[id] = kind;
        g.add({kind, id, first, last, x, y, vx, vy, 0, scale, pressure});
    };
    const bool palms = sceneClass != 0, fingers = sceneClass != 1;
    float px = 0, py = 0;
    if (palms) {
        px = u(30000, 170000), py = u(120000, 235000);
        add(ContactKind::Palm, px, py, u(-40, 40), u(-40, 40), u(0.7, 1.3), u(0.6, 1.5));
        if (g.uniform() < 0.4) add(ContactKind::Palm, px + u(-45000, 45000), py + u(-15000, 15000), 0, 0, u(0.5, 0.9), u(0.5, 1.2));
        // Half of the palms-only scenes write with a passive stylus held in that
        // hand: its tip just above the palm or where fingers would be, so that
        // only its size tells it from a finger.
        if (!fingers && g.uniform() < 0.5) {
            const bool nearPalm = g.uniform() < 0.5;
            const float tx = nearPalm ? std::clamp(px + u(-40000, 40000), 15000.0f, 185000.0f) : u(25000, 170000);
            const float ty = nearPalm ? std::max(py - u(45000, 95000), 20000.0f) : u(25000, 110000);
            add(ContactKind::PassiveStylus, tx, ty, u(-250, 250), u(-250, 250), u(0.8, 1.2), u(0.8, 1.2));
        }
    }
    if (fingers) {
        const int count = 1 + static_cast<int>(u(0, palms ? 3 : 5));
        // Beside a palm the fingers are in the upper part, or one time in three
        // just above the palm, where a stylus tip would be.
        const bool abovePalm = palms && g.uniform() < 0.33;
        const float hx = u(25000, 170000), hy = abovePalm ? std::max(py - u(45000, 95000), 20000.0f) : u(25000, palms ? 110000 : 230000);
        const float vx = u(-300, 300), vy = u(-300, 300);
        for (int i = 0; i < count; ++i) {
            const bool thumb = i == 0 && g.uniform() < 0.25;
            add(thumb ? ContactKind::RestingThumb : ContactKind::Finger, hx + 18000.0f * static_cast<float>(i) + u(-3000, 3000),
                hy + u(-6000, 6000), vx, vy, u(0.8, 1.25), u(0.7, 1.3));
        }
    }
    if (g.uniform() < 0.35) {
        kalmera::Stylus stylus;
        stylus.x = u(20000, 180000);
        stylus.y = u(20000, 240000);
        stylus.azimuth = u(-3.14159, 3.14159);
        stylus.tilt = u(0.2, 1.0);
        stylus.timeMs = 1;  // stamped with each frame's time
        g.setStylus(stylus);
    }
}

// --- fitting -------------------------------------------------------------

bool solve(std::vector<std::vector<double>> a, std::vector<double> b, std::vector<double>& x) {
    const size_t n = b.size();
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-300) return false;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (size_t r = col + 1; r < n; ++r) {
            const double k = a[r][col] / a[col][col];
            for (size_t cc = col; cc < n; ++cc) a[r][cc] -= k * a[col][cc];
            b[r] -= k * b[col];
        }
    }
    x.assign(n, 0.0);
    for (size_t i = n; i-- > 0;) {
        double s = b[i];
        for (size_t cc = i + 1; cc < n; ++cc) s -= a[i][cc] * x[cc];
        x[i] = s / a[i][i];
    }
    return true;
}

double softplus(double z) { return z > 30 ? z : (z < -30 ? std::exp(z) : std::log1p(std::exp(z))); }
double sigmoid(double z) { return 1.0 / (1.0 + std::exp(-z)); }

// Fits the free weights of one class; `fixed` holds the given weights (NaN = free).
std::vector<double> fitClass(const std::vector<Sample>& data, int cls, double bias, const std::vector<double>& fixed, double* accuracy) {
    const size_t d = fixed.size();
    std::vector<size_t> freeIdx;
    for (size_t i = 0; i < d; ++i)
        if (std::isnan(fixed[i])) freeIdx.push_back(i);
    const size_t m = freeIdx.size();
    std::vector<double> scale(m, 0.0);
    for (const Sample& s : data)
        for (size_t k = 0; k < m; ++k) scale[k] += s.x[freeIdx[k]] * s.x[freeIdx[k]];
    for (size_t k = 0; k < m; ++k) scale[k] = data.empty() ? 1.0 : std::sqrt(scale[k] / static_cast<double>(data.size()));
    std::vector<double> offset(data.size());
    for (size_t n = 0; n < data.size(); ++n) {
        offset[n] = bias;
        for (size_t i = 0; i < d; ++i)
            if (!std::isnan(fixed[i])) offset[n] += fixed[i] * data[n].x[i];
    }
    const auto feature = [&](size_t n, size_t k) { return scale[k] > 0 ? data[n].x[freeIdx[k]] / scale[k] : 0.0; };
    const double lambda = 1e-3 * static_cast<double>(data.size()) / 1000.0 + 1e-6;
    std::vector<double> w(m, 0.0);
    const auto loss = [&](const std::vector<double>& v) {
        double total = 0;
        for (size_t n = 0; n < data.size(); ++n) {
            double z = offset[n];
            for (size_t k = 0; k < m; ++k) z += v[k] * feature(n, k);
            total += softplus(data[n].label == cls ? -z : z);
        }
        for (double x : v) total += 0.5 * lambda * x * x;
        return total;
    };
    double current = loss(w);
    for (int iter = 0; iter < 200; ++iter) {
        std::vector<double> g(m, 0.0);
        std::vector<std::vector<double>> h(m, std::vector<double>(m, 0.0));
        for (size_t n = 0; n < data.size(); ++n) {
            double z = offset[n];
            for (size_t k = 0; k < m; ++k) z += w[k] * feature(n, k);
            const double p = sigmoid(z);
            const double y = data[n].label == cls ? 1.0 : 0.0;
            const double weight = std::max(p * (1 - p), 1e-12);
            for (size_t a = 0; a < m; ++a) {
                const double fa = feature(n, a);
                g[a] += (p - y) * fa;
                for (size_t b = a; b < m; ++b) h[a][b] += weight * fa * feature(n, b);
            }
        }
        for (size_t a = 0; a < m; ++a) {
            g[a] += lambda * w[a];
            h[a][a] += lambda;
            for (size_t b = 0; b < a; ++b) h[a][b] = h[b][a];
        }
        std::vector<double> step;
        if (!solve(h, g, step)) break;
        double t = 1.0;
        bool improved = false;
        for (int ls = 0; ls < 60; ++ls, t /= 2) {
            std::vector<double> trial(w);
            for (size_t k = 0; k < m; ++k) trial[k] -= t * step[k];
            const double value = loss(trial);
            if (value < current) {
                improved = current - value > 1e-9 * std::max(1.0, current);
                w = trial;
                current = value;
                break;
            }
        }
        if (!improved) break;
    }
    std::vector<double> out(fixed);
    for (size_t k = 0; k < m; ++k) out[freeIdx[k]] = scale[k] > 0 ? w[k] / scale[k] : 0.0;
    size_t right = 0;
    for (const Sample& s : data) {
        double z = bias;
        for (size_t i = 0; i < d; ++i) z += out[i] * s.x[i];
        right += (z > 0) == (s.label == cls);
    }
    *accuracy = data.empty() ? 0.0 : static_cast<double>(right) / static_cast<double>(data.size());
    return out;
}

std::string literal(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<float>(v) == 0.0f ? 0.0 : static_cast<double>(static_cast<float>(v)));
    std::string s(buffer);
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s + "f";
}

std::string table(const char* name, const char* size, const std::array<std::vector<double>, 3>& w) {
    std::string out = std::string("const float ") + name + "[3][" + size + "] = {\n";
    for (const auto& row : w) {
        out += "    {";
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += i % 6 == 0 ? ",\n     " : ", ";
            out += literal(row[i]);
        }
        out += "},\n";
    }
    return out + "};\n";
}

int usage(const char* program, int status) {
    std::fprintf(status ? stderr : stdout,
                 "usage: %s [--seed N] [--scenes N] [--out FILE]\n"
                 "Trains the meta-classifier tables from synthetic labelled frames and writes\n"
                 "them as C++ source (default: stdout). The same seed gives the same file.\n",
                 program);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t seed = kDefaultSeed;
    int scenes = kDefaultScenes;
    std::string outPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return usage(argv[0], 0);
        if (i + 1 >= argc) return usage(argv[0], 2);
        if (arg == "--seed") seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--scenes") scenes = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--out") outPath = argv[++i];
        else return usage(argv[0], 2);
    }
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Fault);

    Collector collector;
    kmSetClassificationObserver(observe, &collector);
    kalmera::FrameGenerator draw(seed);
    std::unique_ptr<KMBinaryFilter, int (*)(KMBinaryFilter*)> filter(DGCreateBinaryFilter(), KMBinaryFilterFree);
    if (!filter) return 1;
    for (int s = 0; s < scenes; ++s) {
        const int sceneClass = s % 3;
        const int frames = 36 + static_cast<int>(draw.uniform() * 24);
        kalmera::FrameGenerator g(static_cast<uint32_t>(draw.uniform() * 4294967295.0));
        std::fill(std::begin(collector.kinds), std::end(collector.kinds), ContactKind::Finger);
        addScene(g, collector, sceneClass, frames);
        const int32_t config[2] = {24, 0};
        int32_t echo = 0;
        KMBinaryFilterInit(filter.get(), config, &echo);
        for (const kalmera::FrameSpec& spec : g.frames(frames)) {
            std::vector<uint8_t> bytes = kalmera::encodeFrame(spec);
            uint8_t* p = bytes.data();
            uint32_t length = static_cast<uint32_t>(bytes.size());
            KMBinaryFilterProcessFrame(filter.get(), &p, &length);
        }
    }
    kmSetClassificationObserver(nullptr, nullptr);

    const double nan = std::nan("");
    std::array<std::vector<double>, 3> fixed2, fixed3, w2, w3;
    for (auto& v : fixed2) v.assign(kKMMetaFeatures2, nan);
    for (auto& v : fixed3) v.assign(kKMMetaFeatures3, nan);
    // The given weights (feature order of kmMetaFeatures2/3).
    fixed2[0][4] = 7.682675; fixed2[0][13] = 4.9136257; fixed2[0][6] = -16.233082; fixed2[0][5] = -3.272863;
    fixed2[1][19] = 11.447751; fixed2[1][4] = -12.916558;
    fixed2[2][21] = 6.410392; fixed2[2][5] = 5.6767116;
    fixed3[0][4] = 8.067833; fixed3[0][6] = -7.8060527; fixed3[0][5] = -3.4081311;
    fixed3[1][4] = -27.939812;
    fixed3[2][2] = 12.01165;
    const double bias2[3] = {-31.356493, -21.007471, -168.21167};
    const double bias3[3] = {31.743816, 49.112106, -90.00558};
    for (int k = 0; k < 3; ++k) {
        double a2 = 0, a3 = 0;
        w2[k] = fitClass(collector.two, k, bias2[k], fixed2[k], &a2);
        w3[k] = fitClass(collector.many, k, bias3[k], fixed3[k], &a3);
        std::fprintf(stderr, "class %d: two-path accuracy %.3f (%zu frames), three-or-more %.3f (%zu frames)\n", k, a2,
                     collector.two.size(), a3, collector.many.size());
    }
    char header[256];
    std::snprintf(header, sizeof header,
                  "// Meta-classifier weights of the two-path and three-or-more-path models, in\n"
                  "// the feature order of kmMetaFeatures2/3. Written by palm-rejection/training:\n"
                  "//   kalmera_train --seed %u --scenes %d --out MetaClassifierWeights.cpp\n",
                  seed, scenes);
    const std::string text = std::string(header) + "#include \"KalmeraTypes.h\"\n\n" + table("kKMMeta2Weights", "kKMMetaFeatures2", w2) + "\n" +
                             table("kKMMeta3Weights", "kKMMetaFeatures3", w3);
    if (outPath.empty()) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::ofstream out(outPath, std::ios::trunc);
    out << text;
    return out.good() ? 0 : 1;
}
