// Draws the wizard's built-in side picture, 160 x 320 pixels, and writes it
// as a JPEG: a calm evening sky from deep blue to a pale horizon, a soft
// moon, a few stars, and layered hills at the bottom. Every shape is drawn
// at four times the size and averaged, so edges stay smooth.
//
//   make_default_picture installer/picture/DefaultPicture.jpg

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

constexpr int Width = 160;
constexpr int Height = 320;
constexpr int Samples = 4;  // per pixel and axis
constexpr double Pi = 3.14159265358979323846;

struct TColour {
  double R, G, B;
};

TColour Mix(const TColour& A, const TColour& B, double T) {
  return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T};
}

double Clamp01(double V) { return V < 0 ? 0 : (V > 1 ? 1 : V); }

// The sky from the top (Y = 0) to the horizon (Y = 1).
TColour Sky(double Y) {
  const TColour Top{22, 44, 96}, Middle{58, 104, 158}, Horizon{196, 214, 228};
  return Y < 0.55 ? Mix(Top, Middle, Y / 0.55) : Mix(Middle, Horizon, (Y - 0.55) / 0.45);
}

// The top edge of hill Layer at X, in pixels from the top.
double HillTop(int Layer, double X) {
  const double Base[] = {238, 262, 288};
  const double Amplitude[] = {10, 8, 6};
  const double Period[] = {190, 140, 110};
  const double Phase[] = {0.6, 2.1, 4.0};
  return Base[Layer] - Amplitude[Layer] * std::sin(2 * Pi * X / Period[Layer] + Phase[Layer]);
}

TColour PointColour(double X, double Y) {
  TColour C = Sky(Y / 250.0 > 1 ? 1 : Y / 250.0);
  // The moon, with a faint halo round it.
  const double Distance = std::hypot(X - 112, Y - 62);
  const TColour Moon{250, 246, 226};
  if (Distance < 17) return Moon;
  if (Distance < 40) C = Mix(C, Moon, 0.22 * std::pow(1 - (Distance - 17) / 23, 2));
  // Hills, far ones paler, in front of the sky.
  const TColour Hills[] = {{92, 128, 168}, {56, 92, 134}, {30, 58, 96}};
  for (int Layer = 0; Layer < 3; ++Layer)
    if (Y >= HillTop(Layer, X)) C = Hills[Layer];
  return C;
}

// Stars: single soft points, placed by hand so the sky stays quiet.
void AddStars(std::vector<TColour>& Image) {
  const int Stars[][2] = {{24, 28}, {58, 16}, {40, 74}, {142, 22}, {86, 40}, {18, 128}, {70, 112}, {132, 118}};
  for (const auto& S : Stars) {
    for (int DY = -1; DY <= 1; ++DY) {
      for (int DX = -1; DX <= 1; ++DX) {
        TColour& P = Image[size_t((S[1] + DY) * Width + S[0] + DX)];
        const double Weight = (DX == 0 && DY == 0) ? 0.85 : (DX == 0 || DY == 0 ? 0.3 : 0.08);
        P = Mix(P, {255, 255, 240}, Weight);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_default_picture OUTPUT.jpg\n");
    return 2;
  }
  std::vector<TColour> Image(size_t(Width) * Height);
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      TColour Sum{0, 0, 0};
      for (int SY = 0; SY < Samples; ++SY) {
        for (int SX = 0; SX < Samples; ++SX) {
          const TColour C = PointColour(X + (SX + 0.5) / Samples, Y + (SY + 0.5) / Samples);
          Sum = {Sum.R + C.R, Sum.G + C.G, Sum.B + C.B};
        }
      }
      const double N = Samples * Samples;
      Image[size_t(Y * Width + X)] = {Sum.R / N, Sum.G / N, Sum.B / N};
    }
  }
  AddStars(Image);

  std::FILE* Out = std::fopen(argv[1], "wb");
  if (Out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  jpeg_compress_struct Info;
  jpeg_error_mgr Errors;
  Info.err = jpeg_std_error(&Errors);
  jpeg_create_compress(&Info);
  jpeg_stdio_dest(&Info, Out);
  Info.image_width = Width;
  Info.image_height = Height;
  Info.input_components = 3;
  Info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, 90, TRUE);
  jpeg_start_compress(&Info, TRUE);
  std::vector<JSAMPLE> Row(size_t(Width) * 3);
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      const TColour& C = Image[size_t(Y * Width + X)];
      Row[size_t(X) * 3 + 0] = JSAMPLE(std::lround(255 * Clamp01(C.R / 255)));
      Row[size_t(X) * 3 + 1] = JSAMPLE(std::lround(255 * Clamp01(C.G / 255)));
      Row[size_t(X) * 3 + 2] = JSAMPLE(std::lround(255 * Clamp01(C.B / 255)));
    }
    JSAMPROW Rows[1] = {Row.data()};
    jpeg_write_scanlines(&Info, Rows, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  std::fclose(Out);
  return 0;
}
