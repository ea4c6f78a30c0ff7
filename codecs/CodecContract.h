#pragma once
// What every codec class shares: the callback types and the driver skeleton
// of Encode and Decode.
//
// A codec compresses or decompresses one whole stream per call. It sees a
// byte count and three callbacks, never a stream or a file, and it calls
// nothing else. Its buffers exist only while the call runs.

#include <cstdint>
#include <stdexcept>

// A callback bound to an object: the object's address and a plain function
// that forwards to one of its members (or to a function object's call).
// Copying or calling one never allocates.
template <class TSignature>
class TCodecCallBack;

template <class R, class... TArgs>
class TCodecCallBack<R(TArgs...)> {
 public:
  // The empty callback.
  TCodecCallBack() = default;

  // Calls (Object.*Member)(...). The object must outlive every call.
  //   TCodecIOCallBack::Bind<&TOxPack::CallBackRead>(*Pack)
  template <auto Member, class T>
  static TCodecCallBack Bind(T& Object) {
    return TCodecCallBack(&Object, [](void* O, TArgs... Args) -> R { return (static_cast<T*>(O)->*Member)(Args...); });
  }

  // Calls Functor(...), for instance a lambda. The functor must outlive every call.
  template <class F>
  static TCodecCallBack Of(F& Functor) {
    return TCodecCallBack(&Functor, [](void* O, TArgs... Args) -> R { return (*static_cast<F*>(O))(Args...); });
  }

  explicit operator bool() const { return FCall != nullptr; }

  // Must not be called on the empty callback.
  R operator()(TArgs... Args) const { return FCall(FObject, Args...); }

 private:
  using TCall = R (*)(void*, TArgs...);
  TCodecCallBack(void* Object, TCall Call) : FObject(Object), FCall(Call) {}

  void* FObject = nullptr;
  TCall FCall = nullptr;
};

// Read: place exactly Count bytes into Buffer and return true, or return false.
// Write: take all Count bytes from Buffer and return true, or return false.
using TCodecIOCallBack = TCodecCallBack<bool(unsigned char* Buffer, int Count)>;

// Progress in percent, 0 to 100. May be empty: a codec then skips the report.
using TCodecProgressCallBack = TCodecCallBack<void(int Percent)>;

// Raised inside a codec (a failing callback, a failing stage) and always
// caught by the driver: it never leaves Encode or Decode.
class ECodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Consumed * 100 / InputSize, truncated, computed in 64 bits; 100 when
// InputSize is not positive.
int CodecProgressPercent(int64_t Consumed, int InputSize);

// The driver skeleton every codec class runs its Encode or Decode through.
// TCodec derives from TCodecDriver<TCodec> and provides:
//   bool Initialize();  allocate the buffers (no exception on failure, false
//                       instead) and reset the counters
//   void Run();         the family's loop; sets FDone = true only when the
//                       whole input was consumed (encoders) or exactly the
//                       output size was delivered (decoders); may raise
//   void Finish();      free everything Initialize allocated; safe to repeat
// The codec stays a plain class: nothing here is virtual.
template <class TCodec>
class TCodecDriver {
 public:
  TCodecDriver(const TCodecDriver&) = delete;
  TCodecDriver& operator=(const TCodecDriver&) = delete;

 protected:
  TCodecDriver() = default;
  ~TCodecDriver() = default;

  // InputSize: bytes the call reads through Read. OutputSize: the encoder's
  // output limit, or the exact size a decoder must deliver.
  // Returns true with no callback called when InputSize is 0; false when the
  // object is busy (a nested call from a callback), when a size is negative,
  // when Initialize fails or when Run raised; otherwise FDone. The object is
  // idle afterwards in every case.
  bool Drive(int InputSize, int OutputSize, TCodecIOCallBack Read, TCodecIOCallBack Write,
             TCodecProgressCallBack Progress) {
    if (InputSize == 0) return true;
    if (FBusy || InputSize < 0 || OutputSize < 0) return false;
    FBusy = true;
    FInputSize = InputSize;
    FOutputSize = OutputSize;
    FRead = Read;
    FWrite = Write;
    FProgress = Progress;
    TCodec& Codec = static_cast<TCodec&>(*this);
    bool Result = false;
    try {
      if (Codec.Initialize()) {
        FDone = false;
        Codec.Run();
        Result = FDone;
      }
    } catch (...) {
      FDone = false;
    }
    Codec.Finish();
    FBusy = false;
    return Result;
  }

  // The read and write callbacks; a false result raises "ReadBuffer Error"
  // or "WriteBuffer Error".
  void ReadCallBack(unsigned char* Buffer, int Count) {
    if (!FRead(Buffer, Count)) throw ECodecError("ReadBuffer Error");
  }
  void WriteCallBack(unsigned char* Buffer, int Count) {
    if (!FWrite(Buffer, Count)) throw ECodecError("WriteBuffer Error");
  }

  // Reports Consumed input bytes as a percentage of the input size, if a
  // progress callback was given.
  void ReportProgress(int64_t Consumed) {
    if (FProgress) FProgress(CodecProgressPercent(Consumed, FInputSize));
  }

  bool FBusy = false;   // set while Encode or Decode runs
  bool FDone = false;   // the result of the running or last call
  int FInputSize = 0;   // bytes the call reads: uncompressed (encoders), compressed (decoders)
  int FOutputSize = 0;  // encoders: the most compressed bytes allowed; decoders: exact bytes to deliver
  TCodecIOCallBack FRead;
  TCodecIOCallBack FWrite;
  TCodecProgressCallBack FProgress;
};
