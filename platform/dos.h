// What the DOS C library, the extender and the PC's hardware give a program: port I/O, the
// interrupt flag, software interrupts, the console keyboard and the VGA memory window.
//
// This is the only header the DOS-side code (rules/, game/, screens/, modex/, mouse/) includes
// from platform/. Every call reaches the model of the PC that the running host has set up.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Ports ---------------------------------------------------------------------------------
// Each access is an I/O point: hardware interrupts that are due are taken there first.

unsigned char inp(unsigned short port);
void outp(unsigned short port, unsigned char value);
// Low byte to port, high byte to port + 1, as one bus cycle.
void outpw(unsigned short port, unsigned short value);

// ---- Interrupt flag ------------------------------------------------------------------------
// While disabled, no hardware interrupt is delivered; pending ones wait for _enable.

void _disable();
void _enable();

// ---- Console keyboard ----------------------------------------------------------------------
// DOS key codes: ASCII for ordinary keys; an extended key (arrows, F-keys, ...) gives two codes,
// 0 and then its scan code. getch waits for a key and does not echo it.

int kbhit();
int getch();

// ---- Software interrupts -------------------------------------------------------------------

// The mouse driver's event handler: event mask, vertical position, buttons, horizontal position.
using MouseCallback = void (*)(int events, int vertical, int buttons, int horizontal);

struct DWORDREGS {
  unsigned int eax, ebx, ecx, edx, esi, edi, cflag;
  // The far code address ES:EDX that a driver call hands over. Code addresses in this machine
  // are plain function pointers, so the pair travels as one.
  MouseCallback es_edx;
};
struct WORDREGS {
  unsigned short ax, _ax_high, bx, _bx_high, cx, _cx_high, dx, _dx_high, si, _si_high, di, _di_high;
  unsigned int cflag;
};
struct BYTEREGS {
  unsigned char al, ah, _ax_high[2], bl, bh, _bx_high[2], cl, ch, _cx_high[2], dl, dh, _dx_high[2];
};
union REGS {
  DWORDREGS x;
  WORDREGS w;
  BYTEREGS h;
};

// 0x10 reaches the BIOS video service, 0x33 the mouse driver; other numbers do nothing.
// Returns the resulting EAX.
int int86(int number, union REGS* in, union REGS* out);

// ---- Video memory window -------------------------------------------------------------------
// pbVGABuffer stands for the 64 KB window at 0xA0000. It behaves like a byte pointer: adding an
// offset gives an address, and reading or writing the byte there has the adapter's effect
// (Map Mask, Bit Mask and latches on a write; Read Map Select and latch load on a read).
// An offset outside the window wraps within it. Memory accesses are not I/O points.

class VgaByte {
 public:
  explicit constexpr VgaByte(uint16_t offset) : offset_(offset) {}
  operator unsigned char() const;
  VgaByte& operator=(unsigned char value);
  // Byte to byte through the CPU: a read (loading the latches) then a write.
  VgaByte& operator=(const VgaByte& other) { return *this = static_cast<unsigned char>(other); }

 private:
  uint16_t offset_;
};

class VgaPtr {
 public:
  constexpr VgaPtr() = default;
  explicit constexpr VgaPtr(long offset) : offset_(static_cast<uint16_t>(offset)) {}

  constexpr uint16_t offset() const { return offset_; }

  constexpr VgaPtr operator+(long n) const { return VgaPtr(offset_ + n); }
  constexpr VgaPtr operator-(long n) const { return VgaPtr(offset_ - n); }
  VgaPtr& operator+=(long n) { return *this = *this + n; }
  VgaPtr& operator-=(long n) { return *this = *this - n; }
  VgaPtr& operator++() { return *this += 1; }
  VgaPtr operator++(int) {
    VgaPtr old = *this;
    *this += 1;
    return old;
  }
  VgaPtr& operator--() { return *this -= 1; }
  constexpr bool operator==(VgaPtr other) const { return offset_ == other.offset_; }
  constexpr bool operator!=(VgaPtr other) const { return offset_ != other.offset_; }

  VgaByte operator*() const { return VgaByte(offset_); }
  VgaByte operator[](long n) const { return VgaByte(static_cast<uint16_t>(offset_ + n)); }

  // Row operations: the same effect on memory, latches and registers as the byte loop they
  // replace, each byte going to the next address up (wrapping within the window).
  void write_row(const unsigned char* source, size_t count) const;         // *p++ = *source++
  void write_row_masked(const unsigned char* source, size_t count) const;  // ... skipping 0 bytes
  void fill_row(unsigned char value, size_t count) const;                  // *p++ = value
  void read_row(unsigned char* destination, size_t count) const;           // *destination++ = *p++
  void copy_row_from(VgaPtr source, size_t count) const;                   // *p++ = *source++

 private:
  uint16_t offset_ = 0;
};

extern const VgaPtr pbVGABuffer;

// ---- Memory that interrupt-time code writes ------------------------------------------------
// Behaves like a reference to a volatile signed 16-bit integer, the low half of a 32-bit one.
// Every read and write is an I/O point, so an interrupt handler can change the value between
// two reads of a polling loop, as it could on the real machine.

class VolatileShortRef {
 public:
  explicit VolatileShortRef(volatile int& target) : target_(target) {}
  operator short() const;
  VolatileShortRef& operator=(short value);
  VolatileShortRef& operator=(const VolatileShortRef& other) { return *this = static_cast<short>(other); }

 private:
  volatile int& target_;
};
