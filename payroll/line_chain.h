// Line chains: the pay type lines and deduction lines of one owner (a work order or cost
// center, an employee) stand in their line file as a doubly linked chain through each line's
// next and previous fields, in ascending order of a line key the owner's program supplies;
// the owner record holds the chain's first and last line. QPAY04 keeps the chains of work
// orders and cost centers with these routines, the employee program those of employees; the
// line editor (payroll/line_editor.h) shows them a page at a time.
//
// Invariants of a sound chain (qpay-admin check verifies 1, 2 and 3, the last in the order
// of the owner's program, and names the mark of 6):
//  (1) From the owner's first line the next links reach its last line, whose next link is 0;
//      each line's previous link names the line before it, 0 for the first.
//  (2) Every line of the chain is live and names the owner: its owner kind is the owner's
//      file number, its owner field the owner's record number. No other line names it.
//  (3) Keys ascend strictly along the chain: no two lines of one chain have equal keys.
//  (4) Only the station that holds the owner's record lock changes its chain; the
//      neighbours an unlink changes are locked while they are rewritten.
//  (5) No walk takes more steps than the line file has slots, and every walk stops at a line
//      that is not live or not the owner's: the chain is damaged, message 225 names the line
//      file, and nothing of the chain is changed.
//  (6) A change writes the lines and the owner in an order that keeps the forward walk
//      (from the first line through the next links) a sound chain in key order after every
//      write: it never leads into a free slot or out of order. Before its first write the
//      change puts its mark into the owner's last field (is_chain_mark: the line it adds,
//      deletes or moves), and its last write, the owner's ends, clears it. A station stopped
//      in between leaves at worst the marked line where no walk reaches it and previous
//      links or ends that disagree; the next station that takes the owner's lock to change
//      the chain settles it from the forward walk (settle_chain), and until then qpay-admin
//      check names the mark and qpay-admin reindex of the line file settles it. A change
//      that fails undoes its writes in reverse order and leaves the chain as it was; when
//      even the undoing fails, the mark stays for the next user. The signals a closing
//      terminal sends wait until the change is done.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "payroll/setup_records.h"

constexpr int16_t MSG_CHAIN_DAMAGED = 225;
// find_insertion_point: a line of the chain has the key.
constexpr int16_t LINE_DUPLICATE = -1;
// A chain only looked at (LineChain::looking) met a line that is not its own.
constexpr int16_t LINE_CHANGED_ELSEWHERE = -2;

// Keys of lines, compared bytewise.
constexpr int kLineKeyLength = 10;        // line_key of work order lines
constexpr int kMaxLineKeyLength = 24;     // room for the longest key (the employee's is 20)
struct LineOrder {
  int16_t length;                                   // bytes compared, at most kMaxLineKeyLength
  void (*key_of)(int16_t line_file, uint8_t* key);  // the key of the line in area 2
};

// line_key of a pay type line: the pay type high byte first in bytes 0-1, the workers'
// compensation code from byte 2 (its trailing blanks dropped, at most 6 characters), the
// union in byte 8, the other bytes 0. Typed text and record fields give one key.
void pay_line_key(int item, const char* wc_code, int union_number, uint8_t* key);
// line_key of a deduction line: the deduction type in bytes 0-1, the union in byte 2.
void deduction_line_key(int item, int union_number, uint8_t* key);
// The keys of the line read into area 2 of a line file (fields 309, 49, 290; 294, 290).
void pay_line_key_of(int16_t line_file, uint8_t* key);
void deduction_line_key_of(int16_t line_file, uint8_t* key);
constexpr LineOrder kPayLineOrder = {kLineKeyLength, pay_line_key_of};
constexpr LineOrder kDeductionLineOrder = {kLineKeyLength, deduction_line_key_of};

struct LineChain {
  int32_t current = 0;   // the line after which a new one goes; 0 = in front of the first
  int32_t first = 0;     // the ends, as the owner holds them
  int32_t last = 0;
  int32_t line = 0;      // the line added, moved or removed
  int16_t file = -1;     // the line file, record area 2
  int16_t next_field = LN_NEXT;
  int16_t previous_field = LN_PREVIOUS;
  // Whose chain it is: the owner record, locked by the caller, of an open owner file.
  int16_t owner_file = -1;
  int32_t owner = 0;
  uint8_t owner_kind = 0;   // the owner file's number, as its lines name it
  ChainFields fields{};
  int32_t capacity = 0;     // the line file's: no chain has more lines
  // The owner is not locked by this station, which only looks: another station may change
  // the chain meanwhile, so a line that is not the chain's gives LINE_CHANGED_ELSEWHERE
  // instead of message 225, and the caller reads the owner's ends again.
  bool looking = false;
};

// The chain of record `owner` of the open owner file (file number `owner_kind`), whose
// record is in area 2 of that file: the ends read from its fields, the line file's capacity
// from its header.
LineChain line_chain(int16_t line_file, const ChainFields& fields, int16_t owner_file,
                     int32_t owner, uint8_t owner_kind);

// Settles what a station stopped in a change of the chain left (the owner's last field holds
// the change's mark): the line the mark names, when no walk from the first line reaches it,
// is deleted (an add or a delete cut short) or, for a line being moved, put back where its
// own links place it; then each line's previous link and the owner's ends are written from
// the forward walk, the last write clearing the mark. The chain's changes and
// find_insertion_point settle first: a chain whose chain.last holds a mark, as read from the
// owner or as this station's own change left it when its last write or its undoing failed;
// the ends are read afresh from the owner. A station that only looks does not settle. Gives 0
// (nothing to do, or settled, with chain.first and chain.last the ends); or the failure of a
// read or a write, or 225, with the mark left for the next user.
int16_t settle_chain(LineChain& chain);
// Whether an owner's last field holds the mark of a change: -(2 n + 1) while line n is
// moved, -(2 n) while it is added or deleted (n also the first line of a chain being
// deleted), n >= 1.
constexpr bool is_chain_mark(int64_t last) { return last <= -2; }

// Reads line `line` into area 2 of the line file ('G'). Gives 0; the read's failure
// (reported); or 225 (shown) for a number outside the file, a free slot or another owner's
// line.
int16_t read_chain_line(const LineChain& chain, int32_t line);
// The lines of the chain from the first, at most the capacity. Gives 0 with *lines in chain
// order, or the failure of read_chain_line (225 also for a chain longer than the file).
int16_t chain_lines(const LineChain& chain, std::vector<int32_t>* lines);

// Walks the chain of an owner this station only looks at (it holds no lock of the owner),
// handing each line, read into area 2 of the line file, to `visit` in chain order. When the
// walk meets a line another station changed meanwhile, the owner is read again (into area 2
// of its file), and the walk starts over from its ends after `visit(0)`; after three walks
// the chain is taken for damaged. Gives 0 after a whole walk; 225 (shown) for a damaged
// chain; 33 (shown) when the owner was deleted meanwhile; or the failure of a read (6 while
// another station holds the owner or a line).
int16_t look_along_chain(LineChain& chain, const std::function<void(int32_t line)>& visit);

// The insertion point and the duplicate test: walks back from the last line through the
// previous links, passing over line `skip` (the line being changed; 0 none), comparing each
// line's key with `key`. Gives 0 with chain.current the first line met whose key is below
// `key` (0 when every line's is above: in front of the first line); LINE_DUPLICATE when a
// line has the key; or the failure of read_chain_line. The line file's area is overwritten.
int16_t find_insertion_point(LineChain& chain, const LineOrder& order, const uint8_t* key,
                             int32_t skip);

// Adds the line built in area 2 of the line file (its owner kind and owner set) to the
// chain behind chain.current: a free slot is chosen and held, the mark names it, the line
// is written there complete with its links, then the line before it and the line after it
// are pointed at it, and the owner's ends are written. Gives 0 with chain.line the new
// record; or the failure (reported; 31 when the line file is full) or 225, with nothing
// changed.
int16_t link_line(LineChain& chain);
// Removes chain.line from the chain: under the mark (whose write moves the owner's first
// field past a first line) its neighbours (each locked while it is rewritten, waiting
// while another station holds it) are pointed past it, its record is deleted, and the
// owner's ends are written. The next links decide: the line before it must lead to it (or,
// for a first line, the owner's first field), the previous link of the line after it is
// set whatever it held. Gives 0 once the line is deleted (an end that cannot be written
// leaves the mark, which the next user settles), or the failure or 225 with nothing
// changed.
int16_t unlink_line(LineChain& chain);
// Moves chain.line, a line of the chain, to its place behind chain.current (found by
// find_insertion_point with the line skipped): the same record is unlinked and linked
// again, so no slot is needed and its other fields stay. Gives 0, or the failure or 225
// with the chain as it was.
int16_t move_line(LineChain& chain);
// Rewrites chain.line, a line of the chain: it is read, `store` puts the changed fields
// into area 2, and it is written ('P') in place when chain.current is the line before it;
// else it is moved behind chain.current as move_line moves it, its fields written in the
// write that gives it its new links, so that the chain stays in order even when the station
// is stopped in the move. Gives 0, or the failure with the line and the chain as they were.
int16_t change_line(LineChain& chain, void (*store)());
// Deletes every line of the chain, after a walk that found it sound: the owner's ends are
// cleared in the write of the mark, which names the first line, then the lines are deleted
// from the last on, so that those left are always the ones the marked line leads to. Gives
// 0 once every line is deleted; 225 or a read failure with nothing deleted; or the failure
// of a write or a delete, after which the lines not yet deleted are the owner's chain
// again (or, when that cannot be written, the mark stays and the next user deletes them).
int16_t delete_chain(LineChain& chain);
// Deletes the `count` chains of one owner that goes with all its lines: every chain is
// walked first, so that a damaged one keeps all the lines of all of them, then each is
// deleted with delete_chain. Gives 0, or the failure of a walk or a delete.
int16_t delete_chains(LineChain* chains, int count);

// A page of lines: the lines of rows 1..size and the page start, the line before the first
// one shown (0: the page begins with the first line). After a full page the start is its
// last line, so that the next page begins behind it; after a short one it is 0.
constexpr int kMaxPageRows = 17;
struct LinePage {
  int16_t size = 13;
  int32_t start = 0;
  int32_t rows[kMaxPageRows] = {};   // rows[0] is row 1; 0 = an empty row
  bool full() const { return rows[size - 1] != 0; }
};
// Fills the page from the line after the page start, or from the first line when the start
// is 0, its line has no next one (so the page after the last begins with the first line
// again) or it is no line of the chain any more (removed at another station while this one
// only looks). Gives 0, or the failure of read_chain_line (225 also for a line met twice)
// with the rows up to it filled.
int16_t fill_page(const LineChain& chain, LinePage& page);
// The page start that shows chain.line after it was added or moved, for the page as it was
// filled before: an empty page starts at 0; a line that sorts before row 1 begins the page;
// a page that was not full, or a line that sorts between its rows 1 and `size`, keeps its
// first line; a line behind a full page begins the page. The page then is filled, and when
// the line is not among its rows (a row 1 or `size` that is the line itself) it begins the
// page. Gives 0, or the failure of a read.
int16_t place_page_after_insertion(const LineChain& chain, const LineOrder& order,
                                   LinePage& page);
// The page start after a line removed from row `row` (1..size), whose previous line was
// `previous`: row 1 gives that previous line (the page begins with the line that followed
// it), another row the previous line of row 1 (the page keeps its first line). Gives 0, or
// the failure of a read.
int16_t place_page_after_removal(const LineChain& chain, LinePage& page, int row,
                                 int32_t previous);
