// The DOS-side functions, each handed to the machine installed for the program.
#include "platform/dos.h"

#include "platform/pc/machine.h"

using pc::machine;

// Machine::in takes an I/O point first, so due input interrupts run before the port answers.
// Repeated identical reads of the input status port move model time on to the next change.
unsigned char inp(unsigned short port) { return machine().in(port); }
void outp(unsigned short port, unsigned char value) { machine().out(port, value); }
void outpw(unsigned short port, unsigned short value) { machine().out_word(port, value); }

void _disable() { machine().disable_interrupts(); }
void _enable() { machine().enable_interrupts(); }

int kbhit() { return machine().kbhit(); }
int getch() { return machine().getch(); }

// Only the video and mouse interrupts change anything. Any other number hands back the registers
// it was given, and the result is their EAX.
int int86(int number, union REGS* in, union REGS* out) { return machine().interrupt(number, *in, *out); }

// An offset into the adapter's memory, starting at 0, not a host address. Each access through it
// goes to the machine's VGA model.
const VgaPtr pbVGABuffer{0};

// Every read and write of a single byte goes through the adapter. The adapter can map the offset
// to its planes as the current mode sets them.
VgaByte::operator unsigned char() const { return machine().vga().read_memory(offset_); }
VgaByte& VgaByte::operator=(unsigned char value) {
  machine().vga().write_memory(offset_, value);
  return *this;
}

void VgaPtr::write_row(const unsigned char* source, size_t count) const {
  machine().vga().write_memory_row(offset_, source, count);
}
void VgaPtr::write_row_masked(const unsigned char* source, size_t count) const {
  machine().vga().write_memory_row_masked(offset_, source, count);
}
void VgaPtr::fill_row(unsigned char value, size_t count) const {
  machine().vga().fill_memory_row(offset_, value, count);
}
void VgaPtr::read_row(unsigned char* destination, size_t count) const {
  machine().vga().read_memory_row(offset_, destination, count);
}
void VgaPtr::copy_row_from(VgaPtr source, size_t count) const {
  machine().vga().copy_memory_row(offset_, source.offset(), count);
}

// Only the low 16 bits of the int are read. The same value read again and again with no other I/O
// is taken as a busy-wait, and the machine waits for input.
VolatileShortRef::operator short() const { return machine().read_shared(target_); }
VolatileShortRef& VolatileShortRef::operator=(short value) {
  machine().write_shared(target_, value);
  return *this;
}
