# The built-in cartridge program: assembled with the m68k binutils, linked at
# its ROM address 0xFA0000, cut to a flat binary and embedded into
# dovrin_core as the array cartridge_program (cartridge_program.h).
# (Included from src/CMakeLists.txt after dovrin_core is defined.)

find_program(M68K_AS m68k-linux-gnu-as REQUIRED)
find_program(M68K_LD m68k-linux-gnu-ld REQUIRED)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy REQUIRED)

set(CARTRIDGE_SOURCE ${CMAKE_CURRENT_LIST_DIR}/cartridge.s)
set(CARTRIDGE_OUT ${CMAKE_CURRENT_BINARY_DIR}/cartridge)
add_custom_command(
  OUTPUT ${CARTRIDGE_OUT}/cartridge_program.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CARTRIDGE_OUT}
  COMMAND ${M68K_AS} -m68000 -o ${CARTRIDGE_OUT}/cartridge.o ${CARTRIDGE_SOURCE}
  COMMAND ${M68K_LD} -Ttext=0xFA0000 -N -e cartridge --no-warn-rwx-segments
          -o ${CARTRIDGE_OUT}/cartridge.elf ${CARTRIDGE_OUT}/cartridge.o
  COMMAND ${M68K_OBJCOPY} -O binary -j .text ${CARTRIDGE_OUT}/cartridge.elf ${CARTRIDGE_OUT}/cartridge.bin
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CARTRIDGE_OUT}/cartridge.bin -DOUTPUT=${CARTRIDGE_OUT}/cartridge_program.h
          -DNAME=cartridge_program -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
  DEPENDS ${CARTRIDGE_SOURCE} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
  COMMENT "Assembling the built-in cartridge program")
target_sources(dovrin_core PRIVATE ${CARTRIDGE_OUT}/cartridge_program.h)
target_include_directories(dovrin_core PRIVATE ${CARTRIDGE_OUT})
