#pragma once
// Move-to-front stage: every byte becomes its position in a list of the 256
// byte values and moves to the front. The list carries over from call to
// call, so one stream's blocks share it; a new object starts from 0 to 255.

class TMTFEncode {
 public:
  TMTFEncode();
  virtual ~TMTFEncode() = default;

  // Replaces the `count` bytes of `buffer` by their list positions. A count
  // of 0 or less changes nothing; false only while busy.
  bool Encode(unsigned char* buffer, int count);

 private:
  void InitTable();

  bool FBusy = false;
  unsigned char FOrder[256];  // byte value at each position
};

class TMTFDecode {
 public:
  TMTFDecode();
  virtual ~TMTFDecode() = default;

  // Replaces the `count` positions in `buffer` by the byte values. A count of
  // 0 or less changes nothing; false only while busy.
  bool Decode(unsigned char* buffer, int count);

 private:
  void InitTable();

  bool FBusy = false;
  unsigned char FOrder[256];
};
