# The program's mark is one SVG (packaging/varno.svg); every bitmap of it, the window icon compiled into the
# program and the installed hicolor set, is rendered from it at build time by librsvg's rsvg-convert.
find_program(RSVG_CONVERT_EXECUTABLE rsvg-convert REQUIRED)
set(VARNO_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/varno.svg)
# The sizes of the icon set, installed under hicolor and given to the window alike.
set(VARNO_ICON_SIZES 16 24 32 48 64 128 256)

# Renders the mark as a square PNG of `size` pixels into `output`.
function(varno_render_icon size output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${RSVG_CONVERT_EXECUTABLE} --width=${size} --height=${size} --output=${output} ${VARNO_ICON_SVG}
    DEPENDS ${VARNO_ICON_SVG}
    COMMENT "Rendering the ${size} px icon")
endfunction()
